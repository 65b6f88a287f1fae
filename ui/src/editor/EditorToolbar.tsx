import { useCallback, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { Copy, Download, Redo2, Save, Trash2, Undo2 } from 'lucide-react';
import { ask } from '../bridge/index.ts';
import { useWorkspaceKeys } from '../shared/inputRoad/useInputRoad.ts';
import { useApp } from '../shared/store/useApp.ts';
import { showErrorBox } from '../shared/showErrorBox.ts';
import { useCaptureHotkeys } from '../settings/useCaptureHotkeys.ts';
import { ColorPickerPopover } from './ColorPickerPopover.tsx';
import { copyHotkeyLabel, redoHotkeyLabel, saveHotkeyLabel, undoHotkeyLabel, withHotkey } from './hotkeyLabels.ts';
import { MoreToolsMenu } from './MoreToolsMenu.tsx';
import { reportWritten } from './downloadNotices.ts';
import { copyActiveScreenshot, deleteActiveScreenshot, downloadActiveScreenshot, saveActiveScreenshot, type ScreenshotActionDeps } from './screenshotActions.ts';
import { StrokeSettings } from './StrokeSettings.tsx';
import { handleToolbarKey } from './toolbarKeys.ts';
import { styleControlFor, toolbarToolGroups } from './toolbarTools.ts';
import { Tooltip } from './Tooltip.tsx';
import { toolKeyLabel } from './toolShortcuts.ts';
import { TypeSizePicker } from './TypeSizePicker.tsx';
import { useRowScale } from './useRowScale.ts';
import { useToolbarPopovers } from './useToolbarPopovers.ts';

const pill = 'flex h-10 items-center rounded-lg border border-surface-border bg-surface-elevated p-1';
const divider = 'h-6 w-px bg-surface-border';
const plainButton = 'tarn-tool-button rounded-md text-text-secondary transition-medium hover:bg-white hover:text-accent disabled:opacity-30';

function Divider() {
  return <span aria-hidden="true" className={divider} />;
}

export interface EditorToolbarProps {
  /** The canvas's zoom controls, placed at the end of the row when given. */
  trailing?: ReactNode;
}

/** The strip above the canvas: tools, style, history, and copy, save, download and delete of the active screenshot. */
export function EditorToolbar({ trailing }: EditorToolbarProps = {}) {
  const app = useApp();
  const { activeTool, setActiveTool, strokeColor, setStrokeColor, strokeWidth, setStrokeWidth, fontSize, setFontSize, lineStyle, setLineStyle } = app;
  const captureHotkeys = useCaptureHotkeys();
  const [isCopying, setIsCopying] = useState(false);
  const [isSaving, setIsSaving] = useState(false);
  const running = useRef({ copy: false, save: false });
  const popovers = useToolbarPopovers();
  const barRef = useRef<HTMLDivElement>(null);
  const rowRef = useRef<HTMLDivElement>(null);
  const rowScale = useRowScale(barRef, rowRef);

  const latest = useRef({ app, captureHotkeys });
  useLayoutEffect(() => {
    latest.current = { app, captureHotkeys };
  });
  const deps = (): ScreenshotActionDeps => {
    const { activeScreenshot, annotations, stageRef, deleteScreenshot } = latest.current.app;
    return { activeScreenshot, annotations, stageRef, deleteScreenshot, showMessage: showErrorBox, showWritten: reportWritten, ask };
  };

  const copy = useCallback(async () => {
    if (running.current.copy || !latest.current.app.activeScreenshot) return;
    running.current.copy = true;
    setIsCopying(true);
    try {
      await copyActiveScreenshot(deps());
    } finally {
      running.current.copy = false;
      setIsCopying(false);
    }
  }, []);
  const save = useCallback(async () => {
    if (running.current.save || !latest.current.app.activeScreenshot) return;
    running.current.save = true;
    setIsSaving(true);
    try {
      await saveActiveScreenshot(deps());
    } finally {
      running.current.save = false;
      setIsSaving(false);
    }
  }, []);
  const download = () => void downloadActiveScreenshot(deps());
  const remove = () => void deleteActiveScreenshot(deps());

  useWorkspaceKeys((event) => {
    const { app: current, captureHotkeys: hotkeys } = latest.current;
    const active = Boolean(current.activeScreenshot);
    return handleToolbarKey(event, {
      canCopy: active && !running.current.copy,
      canSave: active && !running.current.save,
      captureHotkeys: hotkeys,
      copy: () => void copy(),
      save: () => void save(),
    });
  });

  const hasScreenshot = Boolean(app.activeScreenshot);
  const styleControl = styleControlFor(activeTool);

  return (
    <div
      ref={barRef}
      role="toolbar"
      aria-label="Editor"
      className="relative z-20 flex h-16 shrink-0 items-center justify-center border-b border-surface-border bg-white/95 px-8 backdrop-blur-xl"
    >
      <div
        ref={rowRef}
        className="flex items-center gap-3 whitespace-nowrap"
        style={{ transform: `scale(${rowScale})`, transformOrigin: 'center center', transition: 'transform 180ms cubic-bezier(0.16, 1, 0.3, 1)' }}
      >
        <div className={`${pill} gap-0.5`}>
          <Tooltip label="Undo" hotkey={undoHotkeyLabel()} placement="below" disabled={!app.canUndo}>
            <button type="button" aria-label={withHotkey('Undo', undoHotkeyLabel())} disabled={!app.canUndo} onClick={app.undo} className={plainButton}>
              <Undo2 size={16} />
            </button>
          </Tooltip>
          <Tooltip label="Redo" hotkey={redoHotkeyLabel()} placement="below" disabled={!app.canRedo}>
            <button type="button" aria-label={withHotkey('Redo', redoHotkeyLabel())} disabled={!app.canRedo} onClick={app.redo} className={plainButton}>
              <Redo2 size={16} />
            </button>
          </Tooltip>
        </div>

        <div className={`${pill} gap-1`}>
          {toolbarToolGroups.map((group, index) => (
            <div key={group[0]?.tool} className="flex items-center gap-1">
              {index > 0 && <Divider />}
              <div className="flex items-center gap-0.5">
                {group.map(({ tool, label, icon: Icon }) => (
                  <Tooltip key={tool} label={label} hotkey={toolKeyLabel(tool)} placement="below">
                    <button
                      type="button"
                      aria-label={withHotkey(label, toolKeyLabel(tool))}
                      aria-pressed={activeTool === tool}
                      onClick={() => setActiveTool(tool)}
                      className={`tarn-tool-button rounded-md transition-medium ${
                        activeTool === tool ? 'bg-secondary text-white' : 'text-text-muted hover:bg-white hover:text-text'
                      }`}
                    >
                      <Icon size={16} />
                    </button>
                  </Tooltip>
                ))}
              </div>
            </div>
          ))}
          <Divider />
          <MoreToolsMenu
            activeTool={activeTool}
            isOpen={popovers.open === 'more'}
            onToggle={() => popovers.toggle('more')}
            onPick={(tool) => {
              setActiveTool(tool);
              popovers.close();
            }}
          />
        </div>

        <div className="flex items-center gap-3">
          {styleControl && (
            <>
              <div className="flex items-center gap-2.5">
                <ColorPickerPopover value={strokeColor} onChange={setStrokeColor} />
                {styleControl === 'stroke' ? (
                  <StrokeSettings
                    color={strokeColor}
                    width={strokeWidth}
                    lineStyle={lineStyle}
                    isOpen={popovers.open === 'stroke'}
                    onToggle={() => popovers.toggle('stroke')}
                    onClose={popovers.close}
                    setWidth={setStrokeWidth}
                    setLineStyle={setLineStyle}
                  />
                ) : (
                  <TypeSizePicker
                    fontSize={fontSize}
                    isOpen={popovers.open === 'typeSize'}
                    onToggle={() => popovers.toggle('typeSize')}
                    onClose={popovers.close}
                    setFontSize={setFontSize}
                  />
                )}
              </div>
              <span aria-hidden="true" className="h-6 w-px bg-surface-border/50" />
            </>
          )}
          <div className="flex items-center gap-2.5">
            <Tooltip label="Copy to clipboard" hotkey={copyHotkeyLabel()} placement="below" disabled={!hasScreenshot || isCopying}>
              <button
                type="button"
                aria-label={withHotkey('Copy to clipboard', copyHotkeyLabel())}
                disabled={!hasScreenshot || isCopying}
                onClick={() => void copy()}
                className="tarn-action-icon-button rounded-lg border border-surface-border bg-surface-elevated text-text-secondary transition-medium hover:bg-white hover:text-accent disabled:opacity-30"
              >
                <Copy size={16} />
              </button>
            </Tooltip>
            <Tooltip label="Save" hotkey={saveHotkeyLabel()} placement="below" disabled={!hasScreenshot || isSaving}>
              <button
                type="button"
                aria-label={withHotkey('Save', saveHotkeyLabel())}
                disabled={!hasScreenshot || isSaving}
                onClick={() => void save()}
                className="h-10 min-w-20 gap-2 rounded-lg bg-secondary px-3.5 text-[13px] font-semibold text-white transition-medium hover:bg-secondary-hover active:scale-95 disabled:opacity-50"
              >
                <Save size={16} />
                Save
              </button>
            </Tooltip>
            <div className={`${pill} gap-0.5`}>
              <button type="button" title="Download" aria-label="Download" disabled={!hasScreenshot} onClick={download} className={plainButton}>
                <Download size={16} />
              </button>
              <button
                type="button"
                title="Delete"
                aria-label="Delete"
                disabled={!hasScreenshot}
                onClick={remove}
                className="tarn-tool-button rounded-md text-text-secondary transition-medium hover:bg-error/10 hover:text-error disabled:opacity-30"
              >
                <Trash2 size={16} />
              </button>
            </div>
          </div>
          {trailing}
        </div>
      </div>
    </div>
  );
}
