import { useLazyPart } from '../shared/lazyPart.ts';
import type { Rect, Size } from '../overlay/overlayGeometry.ts';
import { useHandedPart, type HandedAnswer } from './handedPart.ts';
import { quickEditor } from './quickEditorPart.ts';

export interface EditorStandbyContext {
  /** The region the editor is open on; null while none is chosen. */
  editorRegion: Rect | null;
  /** Whether the editor stands by in this window, hidden, until a region places it. */
  standsByHere: boolean;
  /** The window's own picture's size, when the window shows its own copy of the picture; else null. */
  pictureSize: Size | null;
}

export interface EditorStandby {
  /** The quick editor, once its code has loaded. */
  QuickAnnotateEditor: ReturnType<typeof quickEditor.loaded>;
  /** The overlay's answer for the selection's pixels; undefined until asked. */
  handedPart: HandedAnswer | undefined;
  /** The editor is open on the region and shown. */
  editorShown: boolean;
  /** The editor is built but hidden, waiting for a region. */
  editorStandsBy: boolean;
}

/**
 * The quick editor of an overlay window: loaded while the page is idle, standing by hidden, and
 * shown on the region once the overlay's pixels for it have been asked.
 */
export function useEditorStandby({ editorRegion, standsByHere, pictureSize }: EditorStandbyContext): EditorStandby {
  const isEditing = editorRegion !== null;
  const QuickAnnotateEditor = useLazyPart(quickEditor, isEditing);
  // The window's own picture: its pixels of the selection are asked at the release, and the
  // editor is built and shown meanwhile.
  const handedPart = useHandedPart(editorRegion, pictureSize);
  const editorShown = isEditing && QuickAnnotateEditor !== null && handedPart !== undefined;
  // In region mode the editor stands by, hidden, from its load on; the release only places it.
  const editorStandsBy = !editorShown && standsByHere;
  return { QuickAnnotateEditor, handedPart, editorShown, editorStandsBy };
}
