import { ScanSearch } from 'lucide-react';
import type { Screenshot } from '../shared/screenshot.ts';

export interface ScreenshotStatusProps {
  screenshot: Screenshot;
  /** Canvas zoom, 1 = 100 %. */
  zoom: number;
}

/** The status pill's content while a screenshot is open: size, capture time and zoom. */
export function ScreenshotStatus({ screenshot, zoom }: ScreenshotStatusProps) {
  const time = new Date(screenshot.timestamp).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
  return (
    <div className="flex items-center gap-3 px-3 py-1.5 text-[11px]">
      <span className="flex items-center gap-2 border-r border-surface-border pr-3 font-semibold text-text-secondary tabular-nums">
        <span aria-hidden="true" className="size-1.5 rounded-full bg-success" />
        {`${screenshot.width} × ${screenshot.height}`}
      </span>
      <span className="font-medium text-text-muted">{time}</span>
      <span className="flex items-center gap-1.5 border-l border-surface-border pl-3 font-semibold text-accent">
        <ScanSearch size={14} />
        {`${Math.round(zoom * 100)}%`}
      </span>
    </div>
  );
}
