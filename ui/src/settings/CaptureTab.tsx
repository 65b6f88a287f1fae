import { FolderOpen } from 'lucide-react';
import { SettingsSection } from './SettingsSection.tsx';
import { SettingsToggle } from './SettingsToggle.tsx';
import { isWindowsPlatform } from './platform.ts';
import { imageFormatOptions } from './settingsTabs.ts';
import { autoSaveLacksFolder, type SettingsPanelModel } from './useSettingsPanel.ts';

const card = 'flex flex-col gap-2 rounded-xl border border-surface-border bg-white px-4 py-3';
const label = 'text-sm font-semibold text-text';
const note = 'm-0 text-xs text-text-muted';

export function CaptureTab({ model }: { model: SettingsPanelModel }) {
  const { settings, update, browseSaveFolder } = model;
  const isPng = settings.imageFormat === 'png';
  return (
    <>
      <SettingsSection title="Save Location">
        <div className="flex gap-2">
          <input
            type="text"
            readOnly
            aria-label="Save location"
            value={settings.savePath}
            placeholder="Choose a folder…"
            className="min-w-0 flex-1 rounded-[10px] border border-surface-border bg-white px-3 text-[13px] text-text outline-none"
          />
          <button
            type="button"
            onClick={() => void browseSaveFolder()}
            className="border border-surface-border bg-white px-3 text-xs font-semibold text-text-secondary hover:border-primary"
          >
            <FolderOpen size={14} />
            Browse
          </button>
        </div>
        <SettingsToggle
          label="Auto-save screenshots"
          description="Save each new capture to the folder above automatically (no prompt)"
          checked={settings.autoSave}
          onChange={(value) => update('autoSave', value)}
        />
        {autoSaveLacksFolder(settings) && (
          <p className="m-0 text-xs font-semibold text-error">Choose a save folder above to enable auto-save.</p>
        )}
      </SettingsSection>
      <SettingsSection title="File Format">
        <div className={card}>
          <div className={label}>Image Format</div>
          <p className={note}>Applied when saving, downloading, or auto-saving. PNG is lossless; JPG and WebP use the quality below.</p>
          <div className="flex gap-2">
            {imageFormatOptions.map((format) => {
              const chosen = settings.imageFormat === format;
              return (
                <button
                  key={format}
                  type="button"
                  aria-pressed={chosen}
                  onClick={() => update('imageFormat', format)}
                  className={`px-4 text-xs font-semibold ${
                    chosen ? 'bg-secondary text-white' : 'border border-surface-border bg-white text-text-secondary hover:border-primary'
                  }`}
                >
                  {format.toUpperCase()}
                </button>
              );
            })}
          </div>
        </div>
        <div className={card}>
          <div className="flex items-center justify-between">
            <span className={label}>Quality</span>
            <span className="font-mono text-xs font-semibold text-text-secondary">{settings.imageQuality}%</span>
          </div>
          <input
            type="range"
            aria-label="Image quality"
            min={1}
            max={100}
            step={1}
            value={settings.imageQuality}
            disabled={isPng}
            onChange={(event) => update('imageQuality', Math.round(Number(event.target.value)))}
            className="w-full accent-accent disabled:opacity-50"
          />
          {isPng && <p className={note}>Quality only applies to JPG and WebP.</p>}
        </div>
      </SettingsSection>
      <SettingsSection title="Capture Options">
        <SettingsToggle
          label={isWindowsPlatform() ? 'Windows element detection' : 'Element detection'}
          description="When enabled, region capture can auto-highlight UI elements under the cursor"
          checked={settings.windowsElementDetectionEnabled}
          onChange={(value) => update('windowsElementDetectionEnabled', value)}
        />
        <div className={card}>
          <div className="flex items-center justify-between">
            <span className={label}>Capture delay</span>
            <span className="font-mono text-xs font-semibold text-text-secondary">{settings.captureDelay}s</span>
          </div>
          <p className={note}>Wait before capturing all-screens and active-monitor shots (seconds)</p>
          <input
            type="range"
            aria-label="Capture delay"
            min={0}
            max={10}
            step={1}
            value={settings.captureDelay}
            onChange={(event) => update('captureDelay', Math.round(Number(event.target.value)))}
            className="w-full accent-accent"
          />
        </div>
      </SettingsSection>
    </>
  );
}
