import { ChevronDown } from 'lucide-react';
import { typeSizeOptions } from './toolbarTools.ts';
import { chevron, optionButton, popoverCaption, popoverPanel, POPOVER_AREA_ATTRIBUTE, styleButton } from './toolbarStyles.ts';

export interface TypeSizePickerProps {
  fontSize: number;
  isOpen: boolean;
  onToggle(): void;
  onClose(): void;
  setFontSize(size: number): void;
}

/** The type size button with its popover; new text starts at the size chosen here. */
export function TypeSizePicker({ fontSize, isOpen, onToggle, onClose, setFontSize }: TypeSizePickerProps) {
  return (
    <div className="relative" {...{ [POPOVER_AREA_ATTRIBUTE]: '' }}>
      <button type="button" title={isOpen ? undefined : 'Type size'} aria-expanded={isOpen} onClick={onToggle} className={styleButton}>
        <span className="flex h-[22px] w-[30px] items-center justify-center rounded-md border border-surface-border bg-white text-xs font-semibold text-secondary">
          Aa
        </span>
        <span className="text-xs font-semibold">{`${fontSize}px`}</span>
        <ChevronDown size={16} className={chevron(isOpen)} />
      </button>
      {isOpen && (
        <div className={`${popoverPanel} right-0 flex min-w-[200px] flex-col gap-2 p-3`}>
          <span className={popoverCaption}>Type Size</span>
          <div className="grid grid-cols-3 gap-1.5">
            {typeSizeOptions.map((size) => (
              <button
                key={size}
                type="button"
                title={`${size} px`}
                aria-pressed={size === fontSize}
                onClick={() => {
                  setFontSize(size);
                  onClose();
                }}
                className={`h-9 rounded-lg p-0 text-xs font-bold ${optionButton(size === fontSize)}`}
              >
                {size}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
