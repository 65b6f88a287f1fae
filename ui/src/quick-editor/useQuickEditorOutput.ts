import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { emit, exists, invoke, join, save, writeFile } from '../bridge/index.ts';
import { showErrorBox } from '../shared/showErrorBox.ts';
import { copyImageToClipboard, dataUrlToBytes } from '../editor/clipboardImage.ts';
import { readyDownloadFolder, SAVE_DIALOG_TITLE } from '../editor/downloadFolder.ts';
import type { Annotation } from '../shared/annotation/types.ts';
import { tellCopyHandingOver, type EditorCloseOptions } from '../overlay/overlayClose.ts';
import type { Rect } from '../overlay/overlayGeometry.ts';
import { clipboardSignature, createLiveClipboard } from './liveClipboard.ts';
import {
  CAPTURED_EVENT,
  failureMessage,
  freePathIn,
  keptHandOff,
  makeExportFileName,
  quickAnnotatePayload,
  saveExportedImage,
  type QuickAnnotatePayload,
  type SaveDestination,
  type SaveIo,
} from './quickHandOff.ts';
import { exportQuickAnnotateImage, exportRatio, exportWithoutAnnotations, type QuickExportStage } from './quickExport.ts';
import { THUMBNAIL_WIDTH } from '../library/thumbnailFormat.ts';
import { smallerThumbnail } from '../library/thumbnailUpgrade.ts';

export interface QuickEditorOutputInput {
  stageRef: RefObject<QuickExportStage | null>;
  region: Rect;
  annotations: readonly Annotation[];
  /** The frozen screenshot is decoded; no picture can be made before. */
  isReady: boolean;
  /** Not ready yet, but the pixels are on their way: a copy or save waits for them. */
  pixelsComing?: boolean;
  /**
   * Some picture is still on its way: the pixels, or the whole frozen picture read from its file
   * when the pixels do not come. A waiting copy or save waits for that too.
   */
  pictureLoading?: boolean;
  /** The region the editor opened on, as it was placed; null while it stands by. */
  openedOn: Rect | null;
  onClose(options?: EditorCloseOptions): Promise<void> | void;
}

export interface QuickEditorOutput {
  copying: boolean;
  saving: boolean;
  copy(): Promise<void>;
  save(destination: SaveDestination): Promise<void>;
}

export const NOT_READY_TO_SAVE = 'The screenshot is still loading. Please try saving again in a moment.';
const BACKGROUND_NOT_READY = 'Quick edit screenshot background is not ready.';

const saveIo: SaveIo = {
  getDownloadPath: async (fileName) => freePathIn(await readyDownloadFolder(), fileName, { join, exists }),
  chooseSavePath: (fileName) => save({ title: SAVE_DIALOG_TITLE, defaultPath: fileName, filters: [{ name: 'PNG Image', extensions: ['png'] }] }),
  writeFile: (path, bytes) => writeFile(path, bytes),
};

/** Copy, the two saves, the hand-off to the main window, and the clipboard that follows every change. */
export function useQuickEditorOutput(input: QuickEditorOutputInput): QuickEditorOutput {
  const latest = useRef(input);
  useLayoutEffect(() => {
    latest.current = input;
  });
  const [copying, setCopying] = useState(false);
  const [saving, setSaving] = useState(false);
  // The flags as of now, for keys pressed before the next render.
  const busy = useRef({ copying: false, saving: false });
  // A copy or save asked while the pixels are on their way goes on once a picture is in (the
  // pixels, or else the whole picture from its file), or once none will come.
  const waiting = useRef<Array<() => void>>([]);
  const settled = input.isReady || !(input.pixelsComing || input.pictureLoading);
  useLayoutEffect(() => {
    if (!settled) return;
    const waiters = waiting.current.splice(0);
    for (const resume of waiters) resume();
  }, [settled]);
  /** Waits for the picture when it is on its way; true when it waited. */
  const untilSettled = async (): Promise<boolean> => {
    const { isReady, pixelsComing } = latest.current;
    if (isReady || !pixelsComing) return false;
    await new Promise<void>((resume) => waiting.current.push(resume));
    return true;
  };

  const [operations] = useState(() => {
    const stage = (): QuickExportStage => {
      const current = latest.current.stageRef.current;
      if (!current) throw new Error('Quick edit canvas is not ready.');
      if (!latest.current.isReady) throw new Error(BACKGROUND_NOT_READY);
      return current;
    };
    const exportAnnotated = () => exportQuickAnnotateImage(stage(), exportRatio(), latest.current.annotations.length > 0);
    const exportClean = () => exportWithoutAnnotations(stage(), exportRatio());
    const writeClipboard = async () => {
      const dataUrl = await exportAnnotated();
      await copyImageToClipboard({ dataUrl, pngBytes: dataUrlToBytes(dataUrl) });
    };
    /** The hand-off as of now, kept in the library's intake: before any clipboard offer of it. */
    const keptForMainWindow = (stayInBackground: boolean) => {
      const { region, annotations } = latest.current;
      return keptHandOff(quickAnnotatePayload(exportClean(), region, annotations, stayInBackground), (payload) =>
        invoke('keep_handed_capture', { data: dataUrlToBytes(payload.data), width: payload.width, height: payload.height, annotations: payload.annotations }),
      );
    };
    const handOffToMainWindow = (payload: QuickAnnotatePayload) => emit(CAPTURED_EVENT, payload);
    /**
     * The hand-off with its first thumbnail, annotations drawn: the main page makes none for a
     * capture that comes with annotations, and its editor only once it shows the capture, which
     * after a Copy it may never do. Without one, the hand-off goes on as it is.
     */
    const withThumbnail = async (payload: QuickAnnotatePayload): Promise<QuickAnnotatePayload> => {
      try {
        const ratio = Math.min(exportRatio(), THUMBNAIL_WIDTH / Math.max(1, latest.current.region.width));
        const drawn = await exportQuickAnnotateImage(stage(), ratio, latest.current.annotations.length > 0);
        return { ...payload, thumbnailDataUrl: (await smallerThumbnail(drawn)) ?? drawn };
      } catch (error) {
        console.warn('The quick editor capture goes to the main page without a thumbnail:', error);
        return payload;
      }
    };

    async function copy(): Promise<void> {
      const waited = await untilSettled();
      if (!latest.current.isReady) {
        // A Copy taken while the picture was on its way, which never came, is a failed copy.
        if (waited) showErrorBox(`Failed to copy screenshot: ${BACKGROUND_NOT_READY}`);
        else console.warn('Quick edit copy blocked until the screenshot background is ready.');
        return;
      }
      if (busy.current.copying) return;
      busy.current.copying = true;
      setCopying(true);
      // Told first, so a region key pressed right after the click finds it.
      void tellCopyHandingOver(true);
      try {
        const handOff = await keptForMainWindow(true);
        await writeClipboard();
        await handOffToMainWindow(await withThumbnail(handOff));
        await latest.current.onClose({ stayInBackground: true });
      } catch (error) {
        console.error('Quick annotate copy failed:', error);
        void tellCopyHandingOver(false);
        showErrorBox(`Failed to copy screenshot: ${failureMessage(error)}`);
      } finally {
        busy.current.copying = false;
        setCopying(false);
      }
    }

    async function saveTo(destination: SaveDestination): Promise<void> {
      await untilSettled();
      if (!latest.current.isReady) {
        showErrorBox(NOT_READY_TO_SAVE);
        return;
      }
      if (busy.current.saving) return;
      busy.current.saving = true;
      setSaving(true);
      let savedPath: string | null = null;
      let copied = false;
      try {
        const dataUrl = await exportAnnotated();
        const bytes = dataUrlToBytes(dataUrl);
        const result = await saveExportedImage({ bytes, fileName: makeExportFileName('tarnscreenshot'), destination, io: saveIo });
        if (result.status === 'cancelled') return;
        savedPath = result.path;
        const handOff = await keptForMainWindow(false);
        // Every capture reaches the clipboard too; the main page leaves that to the editor.
        await copyImageToClipboard({ dataUrl, pngBytes: bytes });
        copied = true;
        await handOffToMainWindow(await withThumbnail(handOff));
        await latest.current.onClose();
      } catch (error) {
        console.error('Quick annotate save or handoff failed:', error);
        const message = failureMessage(error);
        showErrorBox(
          savedPath === null
            ? `Failed to save screenshot: ${message}`
            : copied
              ? `Screenshot was saved to ${savedPath}, but the app handoff failed: ${message}`
              : `Screenshot was saved to ${savedPath}, but copying it to the clipboard failed: ${message}`,
        );
      } finally {
        busy.current.saving = false;
        setSaving(false);
      }
    }

    return { copy, save: saveTo, writeClipboard };
  });

  const [live] = useState(() =>
    createLiveClipboard(async () => {
      if (latest.current.isReady) await operations.writeClipboard();
    }),
  );
  useEffect(() => () => live.dispose(), [live]);
  const signature = clipboardSignature(input.annotations, input.region);
  const opening = input.openedOn ? clipboardSignature([], input.openedOn) : null;
  useEffect(() => live.observe(signature, input.isReady, opening), [live, signature, input.isReady, opening]);

  return { copying, saving, copy: operations.copy, save: operations.save };
}
