import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cancelSelection, closeFromEditor, closeOverlays, tellCopyHandingOver } from '../../src/overlay/overlayClose.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { NO_ANSWER } from '../../src/bridge/core.ts';

const refuse = (error: string) => () => {
  throw error;
};

describe('closing the overlays', () => {
  const host = useFakeHost();
  const sent = () => host().calls.map((c) => (c.command === 'event.emit' ? [String(c.args.event), c.args.payload] : [c.command]));
  let consoleError: ReturnType<typeof vi.spyOn>;

  beforeEach(() => {
    host().handle('close_overlay_windows', null);
    host().handle('window.close', null);
    consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['closes every overlay', null, null, [['close_overlay_windows']], []],
    // The back end closes this window with the others, which can cut its answer off.
    ['takes an answer cut off by its own close as done', NO_ANSWER, null, [['close_overlay_windows']], []],
    [
      'falls back to closing its own window',
      'Lock error: poisoned',
      null,
      [['close_overlay_windows'], ['window.close']],
      [['Failed to close all overlay windows:', 'Lock error: poisoned']],
    ],
    [
      'stays open when its own window cannot close either',
      'Lock error: poisoned',
      'window.close not allowed',
      [['close_overlay_windows'], ['window.close']],
      [
        ['Failed to close all overlay windows:', 'Lock error: poisoned'],
        ['Failed to close current overlay window:', 'window.close not allowed'],
      ],
    ],
  ])('%s, without failing its caller', async (_name, closeAllError, closeOwnError, expected, messages) => {
    if (closeAllError) host().handle('close_overlay_windows', refuse(closeAllError));
    if (closeOwnError) host().handle('window.close', refuse(closeOwnError));
    await expect(closeOverlays()).resolves.toBeUndefined();
    expect(sent()).toEqual(expected);
    expect(consoleError.mock.calls).toEqual(messages);
  });

  it('cancels by ending every gesture, telling the main page, then closing', async () => {
    await cancelSelection();
    expect(sent()).toEqual([['overlay-drag-end', {}], ['region-cancelled', {}], ['close_overlay_windows']]);
  });

  it.each([
    ['the drag end', 'overlay-drag-end', [['overlay-drag-end', {}], ['close_overlay_windows']]],
    ['the cancel', 'region-cancelled', [['overlay-drag-end', {}], ['region-cancelled', {}], ['close_overlay_windows']]],
  ])('closes the overlays when %s cannot be sent, then passes the refusal on', async (_name, refused, expected) => {
    host().handle('event.emit', (args: Record<string, unknown>) => {
      if (args.event === refused) throw 'event.emit not allowed';
      return null;
    });
    await expect(cancelSelection()).rejects.toBe('event.emit not allowed');
    expect(sent()).toEqual(expected);
  });

  it('closes the overlays after the quick editor when its cancel cannot be sent', async () => {
    host().handle('event.emit', () => {
      throw 'event.emit not allowed';
    });
    await expect(closeFromEditor()).rejects.toBe('event.emit not allowed');
    expect(sent()).toEqual([['region-cancelled', {}], ['close_overlay_windows']]);
  });

  it.each([
    ['after a copy keeps the main window in the background', { stayInBackground: true }, { restoreMainWindow: false }],
    ['otherwise lets it come back', { stayInBackground: false }, {}],
    ['without options lets it come back', undefined, {}],
  ])('the quick editor close %s', async (_name, options, payload) => {
    await closeFromEditor(options);
    expect(sent()).toEqual([['region-cancelled', payload], ['close_overlay_windows']]);
  });

  it.each([true, false])('tells the back end the copy hand-over %s, and only logs a refusal', async (handingOver) => {
    host().handle('set_overlay_copy_handing_over', null);
    await tellCopyHandingOver(handingOver);
    expect(host().calls.map((c) => [c.command, c.args])).toEqual([['set_overlay_copy_handing_over', { handingOver }]]);
    host().handle('set_overlay_copy_handing_over', refuse('Lock error: poisoned'));
    await expect(tellCopyHandingOver(handingOver)).resolves.toBeUndefined();
    expect(consoleError.mock.calls).toEqual([['Failed to tell the copy hand-over:', 'Lock error: poisoned']]);
  });
});
