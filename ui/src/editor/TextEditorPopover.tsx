import type { CSSProperties, FormEvent, KeyboardEvent, RefObject } from 'react';
import { AlignCenter, AlignLeft, AlignRight, Bold, Check, Italic, Underline, X } from 'lucide-react';
import { fontFamilyOptions, fontSizeOptions, lineHeightOptions, textFormPlacement } from './textFormOptions.ts';
import { useInputLayer } from '../shared/inputRoad/useInputRoad.ts';
import { useKeptInWindow } from './useKeptInWindow.ts';

export interface TextEditorPopoverProps {
  screenPosition: { x: number; y: number };
  textDraft: string;
  setTextDraft(text: string): void;
  fontFamily: string;
  setFontFamily(family: string): void;
  fontSize: number;
  setFontSize(size: number): void;
  isBold: boolean;
  setIsBold(on: boolean): void;
  isItalic: boolean;
  setIsItalic(on: boolean): void;
  isUnderline: boolean;
  setIsUnderline(on: boolean): void;
  /** "left", "center" or "right". */
  textAlign: string;
  setTextAlign(align: string): void;
  lineHeight: number;
  setLineHeight(factor: number): void;
  textInputRef: RefObject<HTMLTextAreaElement | null>;
  onSubmit(): void;
  onClose(): void;
}

const edge = '1px solid rgba(255,255,255,0.22)';
const list = { height: 34, borderRadius: 7, border: edge, background: '#ffffff', color: '#1B2232', padding: '0 10px', fontSize: 13, fontWeight: 600, outline: 'none' } as const;
const toggle = (on: boolean) =>
  ({ width: 30, height: 30, minHeight: 30, padding: 0, borderRadius: 7, border: edge, background: on ? '#BC2026' : '#ffffff', color: on ? '#ffffff' : '#1B2232' }) as const;
const round = (background: string) =>
  ({ width: 32, height: 32, minHeight: 32, padding: 0, borderRadius: 999, border: '1px solid rgba(255,255,255,0.18)', background, color: '#ffffff', flexShrink: 0 }) as const;

/** The floating form for the text of a free text, a text box or a speech bubble; it holds no state. */
export function TextEditorPopover(props: TextEditorPopoverProps) {
  const { screenPosition, textDraft, fontFamily, fontSize, isBold, isItalic, isUnderline, textAlign, lineHeight } = props;
  const view = { width: window.innerWidth, height: window.innerHeight };
  const estimate = textFormPlacement(screenPosition, view);
  const { ref: formRef, place } = useKeptInWindow<HTMLFormElement>(estimate, view);
  // The form lies over the canvas while shown: Escape anywhere cancels it, and a wheel over it is its own.
  useInputLayer(
    true,
    (event) => {
      if (event.key !== 'Escape') return false;
      event.preventDefault();
      props.onClose();
      return true;
    },
    () => formRef.current,
  );

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      props.onSubmit();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      props.onClose();
    }
  };
  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    props.onSubmit();
  };
  // A value no entry holds (a size of 48, the line height 1.25) stays as it is until one is picked.
  const listValue = <T,>(options: readonly { value: T }[], value: T) => String(options.some((o) => o.value === value) ? value : options[0]?.value);

  return (
    <form
      ref={formRef}
      aria-label="Text"
      onSubmit={onSubmit}
      onPointerDown={(event) => event.stopPropagation()}
      onMouseDown={(event) => event.stopPropagation()}
      style={{
        position: 'fixed',
        left: place.left,
        top: place.top,
        width: estimate.width,
        zIndex: 80,
        display: 'flex',
        flexDirection: 'column',
        gap: 8,
        padding: 10,
        background: 'rgba(27, 34, 50, 0.96)',
        border: '1px solid rgba(255,255,255,0.18)',
        borderRadius: 12,
        boxShadow: '0 18px 42px rgba(17, 24, 39, 0.34)',
      }}
    >
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 120px', gap: 8 }}>
        <select aria-label="Font family" value={listValue(fontFamilyOptions, fontFamily)} onChange={(e) => props.setFontFamily(e.target.value)} style={list}>
          {fontFamilyOptions.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
        <select aria-label="Font size" value={listValue(fontSizeOptions, fontSize)} onChange={(e) => props.setFontSize(Number(e.target.value))} style={list}>
          {fontSizeOptions.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(6, 30px) 90px', gap: 6 }}>
        <button type="button" aria-label="Bold" aria-pressed={isBold} onClick={() => props.setIsBold(!isBold)} style={toggle(isBold)}>
          <Bold size={14} />
        </button>
        <button type="button" aria-label="Italic" aria-pressed={isItalic} onClick={() => props.setIsItalic(!isItalic)} style={toggle(isItalic)}>
          <Italic size={14} />
        </button>
        <button type="button" aria-label="Underline" aria-pressed={isUnderline} onClick={() => props.setIsUnderline(!isUnderline)} style={toggle(isUnderline)}>
          <Underline size={14} />
        </button>
        {(
          [
            ['left', 'Align left', AlignLeft],
            ['center', 'Align center', AlignCenter],
            ['right', 'Align right', AlignRight],
          ] as const
        ).map(([align, name, Icon]) => (
          <button key={align} type="button" aria-label={name} aria-pressed={textAlign === align} onClick={() => props.setTextAlign(align)} style={toggle(textAlign === align)}>
            <Icon size={14} />
          </button>
        ))}
        <select
          aria-label="Line height"
          value={listValue(lineHeightOptions, lineHeight)}
          onChange={(e) => props.setLineHeight(Number(e.target.value))}
          style={{ ...list, height: 30, padding: '0 8px', fontSize: 12, fontWeight: 700 }}
        >
          {lineHeightOptions.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
      </div>
      <textarea
        ref={props.textInputRef}
        placeholder="Text"
        value={textDraft}
        onChange={(e) => props.setTextDraft(e.target.value)}
        onKeyDown={onKeyDown}
        style={{
          width: '100%',
          minHeight: 190,
          resize: 'vertical',
          borderRadius: 7,
          border: edge,
          background: '#ffffff',
          color: '#1B2232',
          padding: '8px 10px',
          outline: 'none',
          fontFamily,
          fontSize,
          fontWeight: isBold ? 700 : 500,
          fontStyle: isItalic ? 'italic' : 'normal',
          textDecoration: isUnderline ? 'underline' : 'none',
          textAlign: textAlign as CSSProperties['textAlign'],
          lineHeight,
          userSelect: 'text',
        }}
      />
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
        <button type="button" title="Cancel text" aria-label="Cancel text" onClick={props.onClose} style={round('#2c3852')}>
          <X size={16} />
        </button>
        <button type="submit" title="Apply text" aria-label="Apply text" style={round('#BC2026')}>
          <Check size={16} />
        </button>
      </div>
    </form>
  );
}
