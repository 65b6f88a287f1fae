import { CircleCheck } from 'lucide-react';
import { useSyncExternalStore } from 'react';
import { currentDownloadNotice, dismissDownloadNotice, subscribeDownloadNotices } from './downloadNotices.ts';

/** Where the latest Download went, in the strip the page's other notices use, for a few seconds. */
export function DownloadNoticeBanner() {
  const notice = useSyncExternalStore(subscribeDownloadNotices, currentDownloadNotice);
  if (notice === null) return null;
  const slash = notice.path.lastIndexOf('/');
  const folder = notice.path.slice(0, slash + 1);
  const name = notice.path.slice(slash + 1);
  return (
    <div role="status" className="flex w-full shrink-0 items-center gap-4 border-b border-surface-border bg-surface-elevated px-5 py-3">
      <CircleCheck size={16} aria-hidden className="shrink-0 text-success" />
      <div title={notice.path} className="min-w-0 flex-1 truncate text-[13px] font-semibold text-text">
        {'Downloaded to '}
        <span className="font-normal text-text-secondary">{folder}</span>
        {name}
      </div>
      <button
        type="button"
        onClick={dismissDownloadNotice}
        className="shrink-0 rounded-lg border border-surface-border bg-white px-3 text-xs font-semibold text-text-secondary hover:border-primary"
      >
        Dismiss
      </button>
    </div>
  );
}
