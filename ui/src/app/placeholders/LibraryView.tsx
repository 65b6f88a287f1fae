export interface LibraryViewProps {
  onOpenScreenshot(id: string): void;
  onStartCapture(): void;
}

/** Stands in for the screenshot library view until it is built. */
export function LibraryView(_props: LibraryViewProps) {
  return (
    <section aria-label="Library" className="flex min-h-0 flex-1 items-center justify-center text-sm text-text-muted">
      Library
    </section>
  );
}
