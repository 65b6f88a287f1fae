import { MoreHorizontal } from 'lucide-react';
import { withHotkey } from './hotkeyLabels.ts';
import { toolKeyLabel } from './toolShortcuts.ts';
import { moreTools } from './toolbarTools.ts';
import { popoverPanel, POPOVER_AREA_ATTRIBUTE } from './toolbarStyles.ts';
import { Tooltip } from './Tooltip.tsx';
import type { EditorTool } from '../shared/annotation/types.ts';

export interface MoreToolsMenuProps {
  activeTool: EditorTool;
  isOpen: boolean;
  onToggle(): void;
  onPick(tool: EditorTool): void;
}

/** The More tools button with its menu of the step marker and crop. */
export function MoreToolsMenu({ activeTool, isOpen, onToggle, onPick }: MoreToolsMenuProps) {
  const active = moreTools.find((entry) => entry.tool === activeTool);
  const Icon = active?.icon ?? MoreHorizontal;
  const name = active ? `${active.label} tools` : 'More tools';
  return (
    <div className="relative" {...{ [POPOVER_AREA_ATTRIBUTE]: '' }}>
      <Tooltip label={active?.label ?? 'More tools'} hotkey={active && toolKeyLabel(active.tool)} placement="below">
        <button
          type="button"
          title={isOpen ? undefined : name}
          aria-label={name}
          aria-haspopup="menu"
          aria-expanded={isOpen}
          onClick={onToggle}
          className={`tarn-tool-button rounded-md transition-medium ${active ? 'bg-secondary text-white' : 'text-text-muted hover:bg-white hover:text-text'}`}
        >
          <Icon size={16} />
        </button>
      </Tooltip>
      {isOpen && (
        <div role="menu" className={`${popoverPanel} left-1/2 flex min-w-[160px] flex-col -translate-x-1/2 p-1`}>
          {moreTools.map((entry) => {
            const selected = entry.tool === activeTool;
            const ItemIcon = entry.icon;
            return (
              <button
                key={entry.tool}
                type="button"
                role="menuitem"
                aria-label={withHotkey(entry.label, toolKeyLabel(entry.tool))}
                onClick={() => onPick(entry.tool)}
                className={`w-full justify-start gap-2.5 rounded-md px-2.5 py-2 text-[13px] font-semibold ${
                  selected ? 'bg-secondary text-white' : 'text-text-secondary hover:bg-surface-elevated'
                }`}
              >
                <span className={`flex size-7 items-center justify-center rounded-md ${selected ? 'bg-white/10' : 'bg-surface-elevated'}`}>
                  <ItemIcon size={16} />
                </span>
                <span className="truncate">{entry.label}</span>
                <span
                  className={`ml-auto rounded px-1.5 py-0.5 font-mono text-[10px] font-semibold ${
                    selected ? 'bg-white/15 text-white' : 'bg-surface-elevated text-text-muted'
                  }`}
                >
                  {toolKeyLabel(entry.tool)}
                </span>
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
