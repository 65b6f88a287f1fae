import { CircleCheck, Download, LoaderCircle, RotateCw, type LucideIcon } from 'lucide-react';
import type { UpdateStatus } from './updateStatus.ts';
import { useUpdater } from './useUpdater.ts';

export interface UpdateBannerProps {
  /** Runs before an update is downloaded and installed (the app may end right after); a rejection stops the install. */
  beforeInstall?: () => Promise<void>;
}

interface BannerContent {
  icon: LucideIcon;
  spin?: boolean;
  title: string;
  lines: string[];
  action?: { label: string; primary: boolean; run(): void };
}

interface Actions {
  dismiss(): void;
  checkAgain(): void;
  install(): void;
}

function installNote(platform: string): string {
  return platform === 'windows'
    ? 'Save your work first. Installing will close the app and launch the Windows installer.'
    : 'Save your work first. Installing will restart the app.';
}

function contentOf(status: UpdateStatus, platform: string, actions: Actions): BannerContent {
  const version = status.version ?? '';
  const dismiss = { label: 'Dismiss', primary: false, run: actions.dismiss };
  switch (status.phase) {
    case 'checking':
      return { icon: Download, title: 'Checking for updates…', lines: [] };
    case 'available':
      return {
        icon: Download,
        title: `TarnScreenshot ${version} is ready to install`,
        lines: [installNote(platform), ...(status.error ? [status.error] : [])],
        action: { label: 'Install update', primary: true, run: actions.install },
      };
    case 'installing':
      return {
        icon: LoaderCircle,
        spin: true,
        title:
          status.progress === undefined
            ? `Installing TarnScreenshot ${version}…`
            : `Installing TarnScreenshot ${version} · ${status.progress}%`,
        lines: [],
      };
    case 'success':
      return {
        icon: CircleCheck,
        title: `TarnScreenshot was updated successfully. Version ${version} is now installed.`,
        lines: [],
        action: dismiss,
      };
    case 'current':
      return { icon: CircleCheck, title: 'TarnScreenshot is up to date.', lines: [], action: dismiss };
    case 'error':
      return {
        icon: RotateCw,
        title: 'Could not check for updates. Try again when you’re online.',
        lines: [],
        action: { label: 'Check again', primary: false, run: actions.checkAgain },
      };
  }
}

/** The update status strip under the title bar; hidden while there is nothing to say. */
export function UpdateBanner({ beforeInstall }: UpdateBannerProps) {
  const { status, platform, ...actions } = useUpdater(beforeInstall);
  if (!status) return null;
  const { icon: Icon, spin, title, lines, action } = contentOf(status, platform, actions);
  return (
    <div
      role="status"
      aria-live="polite"
      className="flex w-full shrink-0 items-center gap-4 border-b border-surface-border bg-surface-elevated px-5 py-3"
    >
      <Icon size={16} className={`shrink-0 text-accent ${spin ? 'animate-spin' : ''}`} />
      <div className="min-w-0 flex-1">
        <div className="truncate text-[13px] font-semibold text-text">{title}</div>
        {lines.map((line) => (
          <div key={line} className="mt-0.5 text-xs text-text-muted">
            {line}
          </div>
        ))}
      </div>
      {action && (
        <button
          type="button"
          onClick={action.run}
          className={`shrink-0 rounded-lg px-3 text-xs font-semibold ${
            action.primary ? 'bg-secondary text-white hover:bg-secondary-hover' : 'border border-surface-border bg-white text-text-secondary hover:border-primary'
          }`}
        >
          {action.label}
        </button>
      )}
    </div>
  );
}
