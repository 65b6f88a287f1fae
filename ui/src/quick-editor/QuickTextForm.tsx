import { useEffect, useRef, type CSSProperties } from 'react';
import { AlignCenter, AlignLeft, AlignRight, Bold, Check, Italic, Underline, X, type LucideIcon } from 'lucide-react';
import type { Size } from '../shared/annotation/types.ts';
import { useKeptInWindow } from '../editor/useKeptInWindow.ts';
import { quickToolbarBox } from './QuickToolbar.tsx';
import { placeTextForm } from './editorPlacement.ts';
import { quickEditorPalette as palette } from './quickEditorTools.ts';
import type { TextAlign, TextFields, TextForm } from './textFormState.ts';

const FONTS: readonly { label: string; value: string }[] = [
  { label: 'Inter', value: 'Inter, sans-serif' },
  { label: 'Arial', value: 'Arial, sans-serif' },
  { label: 'Helvetica Neue', value: '"Helvetica Neue", Arial, sans-serif' },
  { label: 'SF Pro Text', value: '"SF Pro Text", -apple-system, BlinkMacSystemFont, sans-serif' },
  { label: 'Times New Roman', value: '"Times New Roman", serif' },
  { label: 'Georgia', value: 'Georgia, serif' },
  { label: 'Courier New', value: '"Courier New", monospace' },
];
const SIZES: readonly number[] = [12, 14, 16, 18, 20, 24, 28, 32, 40];
const LINE_HEIGHTS: readonly number[] = [1, 1.1, 1.2, 1.3, 1.5, 1.8, 2];
const ALIGNMENTS: readonly { align: TextAlign; label: string; Icon: LucideIcon }[] = [
  { align: 'left', label: 'Align left', Icon: AlignLeft },
  { align: 'center', label: 'Align centre', Icon: AlignCenter },
  { align: 'right', label: 'Align right', Icon: AlignRight },
];

export interface QuickTextFormProps {
  form: TextForm;
  view: Size;
  onChange(fields: TextFields): void;
  onApply(): void;
  onCancel(): void;
}

const listLook: CSSProperties = { height: 34, borderRadius: 7, background: 'white', color: palette.secondary, fontSize: 13, fontWeight: 600, border: 'none' };
const toggleLook = (on: boolean): CSSProperties => ({
  width: 30,
  height: 30,
  borderRadius: 7,
  border: '1px solid rgba(255,255,255,0.22)',
  background: on ? palette.accent : 'white',
  color: on ? 'white' : palette.secondary,
  display: 'inline-flex',
  alignItems: 'center',
  justifyContent: 'center',
  padding: 0,
  cursor: 'pointer',
});

/** The floating form in which a text, text box or speech bubble gets its words and type. */
export function QuickTextForm({ form, view, onChange, onApply, onCancel }: QuickTextFormProps) {
  const field = useRef<HTMLTextAreaElement>(null);
  const { fields } = form;
  const set = (patch: Partial<TextFields>) => onChange({ ...fields, ...patch });

  // Once per opening (the editor keys the form by it): the frame moving under an open form
  // changes its annotation, and must not select what has been typed.
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      field.current?.focus();
      field.current?.select();
    });
    return () => cancelAnimationFrame(frame);
  }, []);

  const { ref: formRef, place } = useKeptInWindow<HTMLFormElement>(placeTextForm(form.screenX, form.screenY, view), view, quickToolbarBox);

  // While the form is open every key is the form's: one that reaches the page elsewhere (the
  // field had not taken the focus yet, or something took it away) goes on into the field, and
  // the editor's own keys leave it alone. Escape stays the editor's: it closes the form.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const box = formRef.current;
      if (event.key === 'Escape' || !box || (event.target instanceof Node && box.contains(event.target))) return;
      field.current?.focus();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [formRef]);

  const toggles: { label: string; on: boolean; Icon: LucideIcon; flip(): void }[] = [
    { label: 'Bold', on: fields.bold, Icon: Bold, flip: () => set({ bold: !fields.bold }) },
    { label: 'Italic', on: fields.italic, Icon: Italic, flip: () => set({ italic: !fields.italic }) },
    { label: 'Underline', on: fields.underline, Icon: Underline, flip: () => set({ underline: !fields.underline }) },
  ];

  return (
    <form
      ref={formRef}
      aria-label="Text"
      onMouseDown={(event) => event.stopPropagation()}
      onSubmit={(event) => {
        event.preventDefault();
        onApply();
      }}
      style={{
        position: 'fixed',
        left: place.left,
        top: place.top,
        zIndex: 80,
        width: 'min(520px, calc(100vw - 24px))',
        display: 'flex',
        flexDirection: 'column',
        gap: 8,
        padding: 10,
        borderRadius: 12,
        background: 'rgba(27, 34, 50, 0.96)',
        border: '1px solid rgba(255,255,255,0.18)',
        boxShadow: '0 18px 42px rgba(17, 24, 39, 0.34)',
        boxSizing: 'border-box',
      }}
    >
      <div style={{ display: 'grid', gridTemplateColumns: '1fr 120px', gap: 8 }}>
        <select aria-label="Font" value={fields.fontFamily} onChange={(e) => set({ fontFamily: e.target.value })} style={listLook}>
          {FONTS.map((font) => (
            <option key={font.value} value={font.value}>
              {font.label}
            </option>
          ))}
        </select>
        <select aria-label="Type size" value={fields.fontSize} onChange={(e) => set({ fontSize: Number(e.target.value) })} style={listLook}>
          {SIZES.map((size) => (
            <option key={size} value={size}>{`${size}px`}</option>
          ))}
        </select>
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(6, 30px) 90px', gap: 6 }}>
        {toggles.map(({ label, on, Icon, flip }) => (
          <button key={label} type="button" aria-label={label} aria-pressed={on} title={label} onClick={flip} style={toggleLook(on)}>
            <Icon size={14} />
          </button>
        ))}
        {ALIGNMENTS.map(({ align, label, Icon }) => (
          <button key={align} type="button" aria-label={label} aria-pressed={fields.align === align} title={label} onClick={() => set({ align })} style={toggleLook(fields.align === align)}>
            <Icon size={14} />
          </button>
        ))}
        <select aria-label="Line height" value={fields.lineHeight} onChange={(e) => set({ lineHeight: Number(e.target.value) })} style={{ ...listLook, height: 30 }}>
          {LINE_HEIGHTS.map((height) => (
            <option key={height} value={height}>{`${height.toFixed(1)} LH`}</option>
          ))}
        </select>
      </div>
      <textarea
        ref={field}
        placeholder="Text"
        value={fields.text}
        onChange={(e) => set({ text: e.target.value })}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            onApply();
          }
        }}
        style={{
          width: '100%',
          minHeight: 190,
          background: 'white',
          color: palette.secondary,
          padding: '8px 10px',
          resize: 'vertical',
          boxSizing: 'border-box',
          borderRadius: 7,
          border: 'none',
          fontSize: fields.fontSize,
          fontFamily: fields.fontFamily,
          fontStyle: fields.italic ? 'italic' : 'normal',
          fontWeight: fields.bold ? 700 : 500,
          textDecoration: fields.underline ? 'underline' : 'none',
          textAlign: fields.align,
          lineHeight: fields.lineHeight,
        }}
      />
      <div style={{ display: 'flex', justifyContent: 'flex-end', gap: 8 }}>
        <button type="button" title="Cancel text" aria-label="Cancel text" onClick={onCancel} style={toggleLook(false)}>
          <X size={14} />
        </button>
        <button type="submit" title="Apply text" aria-label="Apply text" style={toggleLook(true)}>
          <Check size={14} />
        </button>
      </div>
    </form>
  );
}
