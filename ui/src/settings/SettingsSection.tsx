import type { ReactNode } from 'react';

export interface SettingsSectionProps {
  title: string;
  children: ReactNode;
}

/** One titled group of rows in a settings tab. */
export function SettingsSection({ title, children }: SettingsSectionProps) {
  return (
    <section aria-label={title} className="flex flex-col gap-2.5">
      <h3 className="m-0 text-[10px] font-semibold uppercase tracking-[0.14em] text-text-muted">{title}</h3>
      {children}
    </section>
  );
}
