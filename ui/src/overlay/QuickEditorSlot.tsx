import type { Rect } from './overlayGeometry.ts';
import type { EditorCloseOptions } from './overlayClose.ts';

export interface QuickEditorSlotProps {
  region: Rect;
  backgroundImage: string | null;
  backgroundImagePath: string | null;
  onClose(options?: EditorCloseOptions): Promise<void>;
  onRegionChange(region: Rect): void;
}

/** Where the quick editor opens on a finished region. The editor is not built yet, so nothing is drawn. */
export function QuickEditorSlot(_props: QuickEditorSlotProps) {
  return null;
}
