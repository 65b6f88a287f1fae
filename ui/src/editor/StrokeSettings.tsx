import { Check, ChevronDown } from 'lucide-react';
import { LineStylePreview } from './LineStylePreview.tsx';
import { lineStyleOptions, strokeWidthOptions } from './toolbarTools.ts';
import { chevron, optionButton, popoverCaption, popoverPanel, POPOVER_AREA_ATTRIBUTE, styleButton } from './toolbarStyles.ts';
import type { LineStyle } from '../shared/annotation/types.ts';

export interface StrokeSettingsProps {
  color: string;
  width: number;
  lineStyle: LineStyle;
  isOpen: boolean;
  onToggle(): void;
  onClose(): void;
  setWidth(width: number): void;
  setLineStyle(style: LineStyle): void;
}

/** The stroke settings button with its popover of widths and line styles. */
export function StrokeSettings({ color, width, lineStyle, isOpen, onToggle, onClose, setWidth, setLineStyle }: StrokeSettingsProps) {
  return (
    <div className="relative" {...{ [POPOVER_AREA_ATTRIBUTE]: '' }}>
      <button type="button" title={isOpen ? undefined : 'Stroke settings'} aria-expanded={isOpen} onClick={onToggle} className={styleButton}>
        <span className="flex h-[22px] w-11 items-center justify-center rounded-md border border-surface-border bg-white">
          <LineStylePreview color={color} width={width} lineStyle={lineStyle} />
        </span>
        <span className="text-xs font-semibold">{`${width}px`}</span>
        <ChevronDown size={16} className={chevron(isOpen)} />
      </button>
      {isOpen && (
        <div className={`${popoverPanel} right-0 flex min-w-[240px] flex-col gap-4 p-3`}>
          <section className="flex flex-col gap-2">
            <span className={popoverCaption}>Weight</span>
            <div className="grid grid-cols-5 gap-1.5">
              {strokeWidthOptions.map((option) => (
                <button
                  key={option}
                  type="button"
                  title={`${option}px`}
                  aria-label={`${option}px`}
                  aria-pressed={option === width}
                  onClick={() => setWidth(option)}
                  className={`h-9 rounded-lg p-0 ${optionButton(option === width)}`}
                >
                  <span className="rounded-full bg-current" style={{ width: Math.max(4, 2 * option), height: Math.max(4, 2 * option) }} />
                </button>
              ))}
            </div>
          </section>
          <section className="flex flex-col gap-2">
            <span className={popoverCaption}>Line Style</span>
            <div className="flex flex-col gap-1.5">
              {lineStyleOptions.map((option) => {
                const selected = option.value === lineStyle;
                return (
                  <button
                    key={option.value}
                    type="button"
                    aria-pressed={selected}
                    onClick={() => {
                      setLineStyle(option.value);
                      onClose();
                    }}
                    className={`w-full justify-start gap-3 rounded-lg px-3 py-2.5 ${optionButton(selected)}`}
                  >
                    <span className="flex h-6 w-[52px] items-center justify-center rounded-lg border border-black/5 bg-white/80">
                      <LineStylePreview color={selected ? '#1B2232' : color} width={width} lineStyle={option.value} />
                    </span>
                    <span className="text-[13px] font-bold">{option.label}</span>
                    {selected && <Check size={16} className="ml-auto" />}
                  </button>
                );
              })}
            </div>
          </section>
        </div>
      )}
    </div>
  );
}
