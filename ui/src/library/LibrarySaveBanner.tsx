import { TriangleAlert } from 'lucide-react';
import { useApp } from '../shared/store/useApp.ts';

/**
 * Tells the user that the library, or some captures in it, could not be saved, until a later write
 * saves it or they dismiss it; and where a saved library that could not be read was set aside.
 */
export function LibrarySaveBanner() {
  const { librarySaveFailure, dismissLibrarySaveFailure, libraryNotice, setLibraryNotice } = useApp();
  return (
    <>
      {libraryNotice !== null && <Banner text={libraryNotice} onDismiss={() => setLibraryNotice(null)} />}
      {librarySaveFailure !== null && (
        <Banner
          text={
            librarySaveFailure.partial
              ? `Not every capture could be saved to the library: ${librarySaveFailure.reason}.`
              : `The library cannot be saved: ${librarySaveFailure.reason}. New captures and edits stay in this session only.`
          }
          onDismiss={dismissLibrarySaveFailure}
        />
      )}
    </>
  );
}

function Banner({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  return (
    <div role="alert" className="flex w-full shrink-0 items-center gap-4 border-b border-surface-border bg-surface-elevated px-5 py-3">
      {/* At the left end: the toolbar's Delete comes up under the right end once the strip is gone. */}
      <button
        type="button"
        onClick={onDismiss}
        className="shrink-0 rounded-lg border border-surface-border bg-white px-3 text-xs font-semibold text-text-secondary hover:border-primary"
      >
        Dismiss
      </button>
      <TriangleAlert size={16} className="shrink-0 text-error" />
      <div className="min-w-0 flex-1 text-[13px] font-semibold text-text">
        {text}
      </div>
    </div>
  );
}
