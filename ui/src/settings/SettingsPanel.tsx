import { useState } from 'react';
import { ArrowLeft, CircleAlert, CircleCheck, RotateCcw, Save } from 'lucide-react';
import { CaptureTab } from './CaptureTab.tsx';
import { GeneralTab } from './GeneralTab.tsx';
import { HotkeysTab } from './HotkeysTab.tsx';
import { settingsTabs, type SettingsTabId } from './settingsTabs.ts';
import { mistypedSettingsText } from './appSettings.ts';
import { LOAD_FAILED_TEXT, useSettingsPanel } from './useSettingsPanel.ts';

export interface SettingsPanelProps {
  /** Leaves the view; without it there is no Back button. */
  onClose?: () => void;
  /**
   * False while the panel is kept behind another view; its copy stays, but no tab is drawn, so
   * no shortcut recording can go on taking the keys of the view on show.
   */
  shown?: boolean;
}

/** Edits a local copy of the settings; nothing is written until Save. */
export function SettingsPanel({ onClose, shown = true }: SettingsPanelProps) {
  const model = useSettingsPanel();
  const [activeTab, setActiveTab] = useState<SettingsTabId>('general');

  return (
    <section aria-label="Settings" className="flex min-h-0 min-w-0 flex-1 flex-col">
      <header className="flex shrink-0 items-center justify-between gap-4 border-b border-surface-border bg-surface px-6 py-4">
        <div className="flex shrink-0 items-center gap-4">
          {onClose && (
            <button
              type="button"
              onClick={onClose}
              className="border border-surface-border bg-white px-3 text-xs font-semibold text-text-secondary hover:border-primary"
            >
              <ArrowLeft size={14} />
              Back
            </button>
          )}
          <div className="min-w-0">
            <h1 className="m-0 text-2xl leading-tight font-semibold text-secondary">Settings</h1>
            <p className="m-0 text-[13px] text-text-muted">Customize your screenshot experience</p>
          </div>
        </div>
        {/* Inside the header, which keeps its height: a message never moves what is below it. */}
        <div role="status" className="flex min-w-0 flex-1 justify-end">
          {model.bannerText && (
            <p
              title={model.bannerText}
              className={`m-0 flex max-w-full items-center gap-1.5 rounded-lg px-2.5 py-1 text-[13px] leading-[18px] font-semibold ${
                model.bannerTone === 'success' ? 'bg-success/10 text-secondary' : 'bg-error/10 text-error'
              }`}
            >
              {model.bannerTone === 'success' ? (
                <CircleCheck size={14} aria-hidden className="shrink-0 text-success" />
              ) : (
                <CircleAlert size={14} aria-hidden className="shrink-0" />
              )}
              <span className="line-clamp-2 min-w-0">{model.bannerText}</span>
            </p>
          )}
        </div>
        <button
          type="button"
          disabled={!model.canSave}
          onClick={() => void model.save()}
          className="shrink-0 bg-secondary px-4 text-[13px] font-semibold text-white hover:bg-secondary-hover"
        >
          <Save size={14} />
          {model.saving ? 'Saving...' : 'Save'}
        </button>
      </header>
      {model.resetNotice && (
        <div
          role="status"
          className="flex h-14 leading-[18px] shrink-0 items-center gap-2 border-b border-success/30 bg-success/10 px-6 py-2 text-[13px] font-semibold [overflow-wrap:anywhere] text-secondary"
        >
          <CircleCheck size={14} aria-hidden className="shrink-0 text-success" />
          {model.resetNotice}
        </div>
      )}
      {!model.loadFailed && model.mistypedKeys.length > 0 && (
        <div
          role="alert"
          className="flex h-14 leading-[18px] shrink-0 items-center gap-4 border-b border-accent/20 bg-accent-ultra-light px-6 py-2 text-[13px] font-semibold [overflow-wrap:anywhere] text-accent"
        >
          <span>{mistypedSettingsText(model.mistypedKeys)}</span>
        </div>
      )}
      {model.loadFailed && (
        <div
          role="alert"
          className="flex h-14 leading-[18px] shrink-0 items-center justify-between gap-4 border-b border-accent/20 bg-accent-ultra-light px-6 py-2 text-[13px] font-semibold text-accent"
        >
          <span>{LOAD_FAILED_TEXT}</span>
          <button
            type="button"
            disabled={model.saving}
            onClick={() => void model.resetToDefaults()}
            className="shrink-0 border border-accent/30 bg-white px-3 text-xs font-semibold text-accent hover:border-accent"
          >
            <RotateCcw size={14} />
            Reset to defaults
          </button>
        </div>
      )}
      <div className="flex min-h-0 flex-1">
        <div
          role="tablist"
          aria-orientation="vertical"
          className="flex w-[180px] shrink-0 flex-col gap-1 border-r border-surface-border bg-surface p-3 min-[900px]:w-[220px]"
        >
          {settingsTabs.map(({ id, label, icon: Icon }) => {
            const active = id === activeTab;
            return (
              <button
                key={id}
                id={`settings-tab-${id}`}
                type="button"
                role="tab"
                aria-selected={active}
                onClick={() => setActiveTab(id)}
                className={`justify-start text-[13px] font-semibold ${
                  active ? 'bg-secondary text-white' : 'text-text-secondary hover:bg-surface-elevated'
                }`}
              >
                <Icon size={16} />
                {label}
              </button>
            );
          })}
        </div>
        <div role="tabpanel" aria-labelledby={`settings-tab-${activeTab}`} className="min-h-0 flex-1 overflow-y-auto">
          <div className="flex max-w-[1000px] flex-col gap-7 p-4 min-[900px]:p-6">
            {shown && activeTab === 'general' && <GeneralTab model={model} />}
            {shown && activeTab === 'hotkeys' && <HotkeysTab model={model} />}
            {shown && activeTab === 'capture' && <CaptureTab model={model} />}
          </div>
        </div>
      </div>
    </section>
  );
}
