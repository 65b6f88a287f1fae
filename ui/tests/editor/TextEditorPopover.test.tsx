import { afterEach, describe, expect, it, vi } from 'vitest';
import { createRef } from 'react';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { TextEditorPopover, type TextEditorPopoverProps } from '../../src/editor/TextEditorPopover.tsx';
import { fontFamilyOptions, lineHeightOptions, textFormPlacement } from '../../src/editor/textFormOptions.ts';

function renderForm(overrides: Partial<TextEditorPopoverProps> = {}) {
  const props: TextEditorPopoverProps = {
    screenPosition: { x: 100, y: 100 },
    textDraft: 'Hello',
    setTextDraft: vi.fn(),
    fontFamily: 'Inter, sans-serif',
    setFontFamily: vi.fn(),
    fontSize: 20,
    setFontSize: vi.fn(),
    isBold: true,
    setIsBold: vi.fn(),
    isItalic: false,
    setIsItalic: vi.fn(),
    isUnderline: false,
    setIsUnderline: vi.fn(),
    textAlign: 'left',
    setTextAlign: vi.fn(),
    lineHeight: 1.25,
    setLineHeight: vi.fn(),
    textInputRef: createRef<HTMLTextAreaElement>(),
    onSubmit: vi.fn(),
    onClose: vi.fn(),
    ...overrides,
  };
  render(<TextEditorPopover {...props} />);
  return props;
}

describe('TextEditorPopover', () => {
  afterEach(cleanup);

  it('labels its lists as the user reads them', () => {
    expect(fontFamilyOptions.map((o) => o.label)).toEqual(['Inter', 'Arial', 'Helvetica Neue', 'SF Pro Text', 'Times New Roman', 'Georgia', 'Courier New']);
    expect(lineHeightOptions.map((o) => o.label)).toEqual(['1.0 LH', '1.1 LH', '1.2 LH', '1.3 LH', '1.5 LH', '1.8 LH', '2.0 LH']);
  });

  it.each<[string, { key: string; ctrlKey?: boolean; metaKey?: boolean; shiftKey?: boolean }, 'onSubmit' | 'onClose' | null]>([
    ['Ctrl+Enter applies', { key: 'Enter', ctrlKey: true }, 'onSubmit'],
    ['Meta+Enter applies', { key: 'Enter', metaKey: true }, 'onSubmit'],
    ['Enter is a line break', { key: 'Enter' }, null],
    ['Shift+Enter is a line break', { key: 'Enter', shiftKey: true }, null],
    ['Escape cancels', { key: 'Escape' }, 'onClose'],
  ])('%s', (_name, key, called) => {
    const props = renderForm();
    const field = screen.getByPlaceholderText('Text');
    const event = fireEvent.keyDown(field, key);
    expect(props.onSubmit).toHaveBeenCalledTimes(called === 'onSubmit' ? 1 : 0);
    expect(props.onClose).toHaveBeenCalledTimes(called === 'onClose' ? 1 : 0);
    // fireEvent answers false when the default was prevented.
    expect(event).toBe(called === null);
  });

  it('applies through its submit button and changes each value through its control', () => {
    const props = renderForm();
    fireEvent.click(screen.getByTitle('Apply text'));
    expect(props.onSubmit).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Bold' }));
    fireEvent.click(screen.getByRole('button', { name: 'Align right' }));
    fireEvent.change(screen.getByRole('combobox', { name: 'Font size' }), { target: { value: '32' } });
    fireEvent.change(screen.getByRole('combobox', { name: 'Line height' }), { target: { value: '1.5' } });
    fireEvent.change(screen.getByPlaceholderText('Text'), { target: { value: 'Hi there' } });
    expect(props.setIsBold).toHaveBeenCalledWith(false);
    expect(props.setTextAlign).toHaveBeenCalledWith('right');
    expect(props.setFontSize).toHaveBeenCalledWith(32);
    expect(props.setLineHeight).toHaveBeenCalledWith(1.5);
    expect(props.setTextDraft).toHaveBeenCalledWith('Hi there');
    // A line height no entry holds is kept; the list shows its first entry.
    expect(props.setLineHeight).not.toHaveBeenCalledWith(1);
  });

  it.each([
    ['inside a large window', { x: 1000, y: 700 }, { width: 1200, height: 800 }, { left: 660, top: 520, width: 520 }],
    ['never nearer than 12 to the left and top', { x: -50, y: 3 }, { width: 1200, height: 800 }, { left: 12, top: 12, width: 520 }],
    ['a narrow window', { x: 300, y: 100 }, { width: 500, height: 800 }, { left: 12, top: 100, width: 476 }],
  ])('is placed %s', (_name, position, windowSize, expected) => {
    expect(textFormPlacement(position, windowSize)).toEqual(expected);
  });
});
