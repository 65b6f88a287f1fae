import { EditorToolbar } from '../editor/EditorToolbar.tsx';
import { WorkspaceCanvas } from './WorkspaceCanvas.tsx';

export interface WorkspaceViewProps {
  /** True while the workspace is the visible view. */
  isActiveView: boolean;
}

/** The workspace block: the editor's toolbar above the canvas. */
export function WorkspaceView({ isActiveView }: WorkspaceViewProps) {
  return (
    <section aria-label="Workspace" data-active-view={isActiveView} className="flex min-h-0 flex-1 flex-col">
      <EditorToolbar />
      <WorkspaceCanvas isActiveView={isActiveView} />
    </section>
  );
}
