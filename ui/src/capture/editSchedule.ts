/** Quiet time after the last edit before the clipboard gets the annotated picture again. */
export const CLIPBOARD_QUIET_MS = 80;
/** Quiet time after the last edit, or a new picture, before the thumbnail is rendered again. */
export const THUMBNAIL_QUIET_MS = 90;

export interface EditScheduleJobs {
  /** True while a drag or transform of an annotation runs. */
  isInteractionLocked(): boolean;
  /** The clipboard's quiet time for the next edit; CLIPBOARD_QUIET_MS unless given. */
  clipboardQuietMs?(): number;
  startClipboardJob(): void;
  startThumbnailJob(): void;
}

/** One change the workspace canvas reports: the active screenshot with its list and picture. */
export interface EditorChange {
  activeId: string | null;
  /** The annotation list is another one than before. */
  listChanged: boolean;
  /** The canvas shows another picture than before, and one at all. */
  pictureLoaded: boolean;
  /** The picture is news to the thumbnail: it took the place of another one of the same screenshot, or the screenshot has no thumbnail yet. */
  pictureNews?: boolean;
}

export interface EditSchedule {
  changed(change: EditorChange): void;
  dispose(): void;
}

type Timer = ReturnType<typeof setTimeout>;

/**
 * When the clipboard copy and the thumbnail follow the edits: each a quiet time after the last
 * edit, nothing while an interaction runs, and nothing for the opening of another screenshot nor
 * for its picture arriving, unless it was edited meanwhile or the picture is news to its thumbnail.
 */
export function createEditSchedule(jobs: EditScheduleJobs): EditSchedule {
  let clipboardTimer: Timer | undefined;
  let thumbnailTimer: Timer | undefined;
  // Undefined until the first change: the first screenshot seen is an opening, not an edit.
  let clipboardSeen: string | null | undefined;
  let thumbnailSeen: string | null | undefined;
  // An edit of the screenshot since it was opened: its thumbnail may have waited for the picture.
  let editedSinceOpen = false;

  const later = (ms: number, job: () => void): Timer =>
    setTimeout(() => {
      if (!jobs.isInteractionLocked()) job();
    }, ms);

  return {
    changed({ activeId, listChanged, pictureLoaded, pictureNews = false }) {
      const locked = jobs.isInteractionLocked();
      if (listChanged || activeId !== clipboardSeen) {
        clearTimeout(clipboardTimer);
        clipboardTimer = undefined;
        if (activeId === null || locked || activeId !== clipboardSeen) clipboardSeen = activeId;
        else clipboardTimer = later(jobs.clipboardQuietMs?.() ?? CLIPBOARD_QUIET_MS, jobs.startClipboardJob);
      }
      if (activeId !== thumbnailSeen) editedSinceOpen = false;
      else if (listChanged) editedSinceOpen = true;
      // The picture of a screenshot just opened, unedited, is what its thumbnail already shows.
      const redraw = pictureNews || (pictureLoaded && editedSinceOpen);
      if (listChanged || redraw || activeId !== thumbnailSeen) {
        clearTimeout(thumbnailTimer);
        thumbnailTimer = undefined;
        if (activeId === null || locked || activeId !== thumbnailSeen) thumbnailSeen = activeId;
        else thumbnailTimer = later(THUMBNAIL_QUIET_MS, jobs.startThumbnailJob);
      }
    },
    dispose() {
      clearTimeout(clipboardTimer);
      clearTimeout(thumbnailTimer);
      clipboardTimer = thumbnailTimer = undefined;
    },
  };
}
