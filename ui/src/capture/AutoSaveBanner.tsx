import { TriangleAlert } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import { currentAutoSaveFailure, dismissAutoSaveFailure, subscribeAutoSaveFailures } from './autoSaveFailures.ts';

/** Tells the user that a capture was not saved into the automatic-save folder, until they dismiss it. */
export function AutoSaveBanner() {
  const failure = useSyncExternalStore(subscribeAutoSaveFailures, currentAutoSaveFailure);
  if (failure === null) return null;
  return (
    <div role="alert" className="flex w-full shrink-0 items-center gap-4 border-b border-surface-border bg-surface-elevated px-5 py-3">
      <TriangleAlert size={16} className="shrink-0 text-error" />
      <div className="min-w-0 flex-1 text-[13px] font-semibold text-text">
        {`A capture could not be saved automatically: ${failure.reason}. It is kept in the library.`}
      </div>
      <button
        type="button"
        onClick={dismissAutoSaveFailure}
        className="shrink-0 rounded-lg border border-surface-border bg-white px-3 text-xs font-semibold text-text-secondary hover:border-primary"
      >
        Dismiss
      </button>
    </div>
  );
}
