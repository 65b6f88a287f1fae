import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { AutoSaveBanner } from '../../src/capture/AutoSaveBanner.tsx';
import { resetAutoSaveFailuresForTests } from '../../src/capture/autoSaveFailures.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, renderCaptureFlow, scriptCaptureHost } from './flowHarness.tsx';

const PNG = [137, 80, 78, 71];
const bannerText = (reason: string) => `A capture could not be saved automatically: ${reason}. It is kept in the library.`;
// The back end's texts name each capture's own file.
const noSpace = (stem: string) => `Failed to write file: Failed to write /shots/${stem}.png: No space left on device`;
const readOnly = (stem: string) => `Failed to write file: Failed to write /shots/${stem}.png: Read-only file system`;

describe('automatic save failures', () => {
  const host = useFakeHost();
  let failure: (stem: string) => string;
  let stems: string[];
  const emit = (payload: unknown) => act(() => host().emitFromBackend('native-screenshot-captured', payload));
  const alerts = () => screen.queryAllByRole('alert').map((node) => node.textContent);

  beforeEach(() => {
    vi.useFakeTimers();
    URL.createObjectURL = vi.fn(() => 'blob:tarn/capture');
    vi.spyOn(console, 'log').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    scriptCaptureHost(host(), { autoSave: true, savePath: '/shots', imageFormat: 'png' });
    stems = [];
    failure = noSpace;
    host().handle('auto_save_image', ({ fileStem }: Record<string, unknown>) => {
      stems.push(`${String(fileStem)}-${stems.length}`);
      throw failure(stems.at(-1) as string);
    });
  });
  afterEach(() => {
    cleanup();
    resetAutoSaveFailuresForTests();
    vi.restoreAllMocks();
    vi.useRealTimers();
    delete (URL as { createObjectURL?: unknown }).createObjectURL;
  });

  it('shows each cause once in the banner, however many captures it fails', async () => {
    render(<AutoSaveBanner />);
    renderCaptureFlow();
    await advance();
    expect(alerts()).toEqual([]);
    for (let i = 0; i < 3; i += 1) {
      emit({ data: new Uint8Array(PNG), width: 4, height: 3 });
      await advance();
    }
    expect(stems).toHaveLength(3);
    expect(alerts()).toEqual([`${bannerText(noSpace(stems[0] as string))}Dismiss`]);
    expect(host().calls.filter((c) => c.command === 'dialog.message')).toEqual([]);

    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(alerts()).toEqual([]);
    emit({ data: new Uint8Array(PNG), width: 4, height: 3 });
    await advance();
    expect(alerts()).toEqual([]);

    failure = readOnly;
    emit({ data: new Uint8Array(PNG), width: 4, height: 3 });
    await advance();
    expect(alerts()).toEqual([`${bannerText(readOnly(stems[4] as string))}Dismiss`]);
  });
});
