import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { ColorPickerPopover } from '../../src/editor/ColorPickerPopover.tsx';
import { dashForLineStyle } from '../../src/editor/lineStyle.ts';
import { addSavedColor, loadSavedColors, moveSavedColor, SAVED_COLORS_KEY } from '../../src/editor/savedColors.ts';
import { Tooltip, tooltipText } from '../../src/editor/Tooltip.tsx';

const stored = () => localStorage.getItem(SAVED_COLORS_KEY);

describe('saved colours', () => {
  let warn: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    localStorage.clear();
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => warn.mockRestore());

  it.each<[string, string | null, string[]]>([
    ['nothing stored', null, []],
    ['an empty text', '', []],
    ['no array', '{"a":1}', []],
    ['strings kept, cleaned; others dropped', '[1, "#ABC", "fff", null]', ['#abc', '#fff']],
    ['twelve entries cut to ten', JSON.stringify(Array.from({ length: 12 }, (_, i) => `#00000${i % 10}`)), Array.from({ length: 10 }, (_, i) => `#00000${i}`)],
  ])('%s', (_name, value, expected) => {
    if (value !== null) localStorage.setItem(SAVED_COLORS_KEY, value);
    expect(loadSavedColors()).toEqual(expected);
  });

  it('reads text that is no JSON as none, with a warning', () => {
    localStorage.setItem(SAVED_COLORS_KEY, '[oops');
    expect(loadSavedColors()).toEqual([]);
    expect(warn).toHaveBeenCalledWith('Failed to load saved color presets:', expect.any(SyntaxError));
  });

  it('puts a new colour first and drops the oldest past ten', () => {
    const ten = Array.from({ length: 10 }, (_, i) => `#00000${i}`);
    expect(addSavedColor(ten, '#ABCDEF')).toEqual(['#abcdef', ...ten.slice(0, 9)]);
    expect(addSavedColor(ten, '#000003')).toBe(ten);
  });

  it.each([
    ['forward lands after the target', 'a', 'c', ['b', 'c', 'a', 'd']],
    ['backward lands before it', 'd', 'b', ['a', 'd', 'b', 'c']],
    ['on itself changes nothing', 'b', 'b', ['a', 'b', 'c', 'd']],
    ['an unknown target changes nothing', 'b', 'x', ['a', 'b', 'c', 'd']],
  ])('moveSavedColor %s', (_name, dragged, target, expected) => {
    expect(moveSavedColor(['a', 'b', 'c', 'd'], dragged, target)).toEqual(expected);
  });

  it('dashForLineStyle', () => {
    expect([dashForLineStyle('dashed'), dashForLineStyle('dotted'), dashForLineStyle('solid'), dashForLineStyle('wavy' as never)]).toEqual([[10, 5], [2, 6], undefined, undefined]);
  });
});

describe('ColorPickerPopover', () => {
  beforeEach(() => localStorage.clear());
  afterEach(cleanup);

  function renderPicker(value = '#EF4444') {
    const onChange = vi.fn();
    const view = render(<ColorPickerPopover value={value} onChange={onChange} />);
    fireEvent.click(screen.getByTitle('Color'));
    return { onChange, ...view };
  }

  it('writes the cleaned list back at once, and the note shows for an empty one', () => {
    localStorage.setItem(SAVED_COLORS_KEY, '[1, "#ABC", "fff", null]');
    renderPicker();
    expect(stored()).toBe('["#abc","#fff"]');
    cleanup();
    localStorage.clear();
    renderPicker();
    expect(stored()).toBe('[]');
    expect(screen.getByText('Save colors you use often and they will show up here.')).toBeTruthy();
  });

  it('saves the current colour, reuses a saved one and removes it', () => {
    const { onChange, rerender } = renderPicker('#EF4444');
    fireEvent.click(screen.getByTitle('Save current color'));
    expect(stored()).toBe('["#ef4444"]');
    const savedButton = screen.getByTitle('Color already saved') as HTMLButtonElement;
    expect(savedButton.disabled).toBe(true);
    expect(savedButton.textContent).toBe('Saved');

    rerender(<ColorPickerPopover value="#00ff00" onChange={onChange} />);
    fireEvent.click(screen.getByTitle('Save current color'));
    expect(stored()).toBe('["#00ff00","#ef4444"]');
    fireEvent.click(screen.getByTitle('#EF4444'));
    expect(onChange).toHaveBeenCalledWith('#ef4444');
    // The panel stays open after a choice.
    expect(screen.getByRole('dialog', { name: 'Color' })).toBeTruthy();

    onChange.mockClear();
    fireEvent.click(screen.getByTitle('Remove #00FF00'));
    expect(onChange).not.toHaveBeenCalled();
    expect(stored()).toBe('["#ef4444"]');
  });

  it('reports a hex value of 3 or 6 digits as typed, nothing for others', () => {
    const { onChange } = renderPicker();
    const field = document.getElementById('toolbar-color-input') as HTMLInputElement;
    for (const [typed, reported] of [['abc', '#abc'], ['abcd', undefined], ['ggg', undefined], ['A1B2C3', '#A1B2C3']] as const) {
      onChange.mockClear();
      fireEvent.change(field, { target: { value: typed } });
      if (reported) expect(onChange).toHaveBeenCalledWith(reported);
      else expect(onChange).not.toHaveBeenCalled();
    }
  });

  it('closes on Escape anywhere and on a press outside, not on a press inside', () => {
    renderPicker();
    fireEvent.pointerDown(screen.getByText('Selected'));
    expect(screen.queryByRole('dialog')).toBeTruthy();
    fireEvent.keyDown(document.getElementById('toolbar-color-input')!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByTitle('Color'));
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('Tooltip', () => {
  afterEach(cleanup);

  it('reads label and hotkey, or the given text', () => {
    expect([tooltipText('Undo', 'Ctrl+Z'), tooltipText('Undo'), tooltipText('Undo', 'Ctrl+Z', 'Other')]).toEqual(['Undo (Ctrl+Z)', 'Undo', 'Other']);
  });

  it('shows over a disabled control too', () => {
    render(
      <Tooltip label="Copy to clipboard" hotkey="Ctrl+C" placement="below">
        <button type="button" disabled>
          Copy
        </button>
      </Tooltip>,
    );
    fireEvent.mouseEnter(screen.getByText('Copy').parentElement!);
    expect(screen.getByRole('tooltip').textContent).toBe('Copy to clipboard (Ctrl+C)');
  });
});
