import { CircleCheck } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import { currentDownloadNotice, dismissDownloadNotice, subscribeDownloadNotices } from './downloadNotices.ts';

/**
 * Where the latest Download or Save As went, in the strip the page's other notices use, for a few
 * seconds. Dismiss stands at the strip's left end: at its right end stood the toolbar's Delete
 * once the strip was gone, so a double click on Dismiss could land on Delete.
 */
export function DownloadNoticeBanner() {
  const notice = useSyncExternalStore(subscribeDownloadNotices, currentDownloadNotice);
  if (notice === null) return null;
  const slash = notice.path.lastIndexOf('/');
  const folder = notice.path.slice(0, slash + 1);
  const name = notice.path.slice(slash + 1);
  return (
    <div role="status" className="flex w-full shrink-0 items-center gap-4 border-b border-surface-border bg-surface-elevated px-5 py-3">
      <button
        type="button"
        onClick={dismissDownloadNotice}
        className="shrink-0 rounded-lg border border-surface-border bg-white px-3 text-xs font-semibold text-text-secondary hover:border-primary"
      >
        Dismiss
      </button>
      <CircleCheck size={16} aria-hidden className="shrink-0 text-success" />
      <div title={notice.path} className="min-w-0 flex-1 truncate text-[13px] font-semibold text-text">
        {notice.by === 'save' ? 'Saved to ' : 'Downloaded to '}
        <span className="font-normal text-text-secondary">{folder}</span>
        {name}
      </div>
    </div>
  );
}
