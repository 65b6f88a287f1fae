export interface WorkspaceViewProps {
  /** True while the workspace is the visible view. */
  isActiveView: boolean;
}

/** Stands in for the editor toolbar and the workspace canvas until the editor is built. */
export function WorkspaceView({ isActiveView }: WorkspaceViewProps) {
  return (
    <section
      aria-label="Workspace"
      data-active-view={isActiveView}
      className="flex min-h-0 flex-1 items-center justify-center text-sm text-text-muted"
    >
      Workspace
    </section>
  );
}
