import type { ReactNode } from 'react';

export interface SidebarSectionProps {
  title: string;
  /** Shown as a badge when above 0. */
  count?: number;
  action?: ReactNode;
  children: ReactNode;
}

export function SidebarSection({ title, count = 0, action, children }: SidebarSectionProps) {
  return (
    <section aria-label={title} className="mb-8">
      <div className="mb-1.5 flex h-7 items-center justify-between">
        <div className="flex items-center gap-2">
          <h2 className="text-[10px] font-semibold uppercase tracking-[0.16em] text-text-muted">{title}</h2>
          {count > 0 && (
            <span className="rounded-full bg-surface-hover px-1.5 py-0.5 text-[10px] leading-none font-semibold text-text-secondary">
              {count}
            </span>
          )}
        </div>
        {action}
      </div>
      <div className="flex flex-col gap-1.5">{children}</div>
    </section>
  );
}
