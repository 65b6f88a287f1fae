import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup } from '@testing-library/react';
import type { Screenshot } from '../../src/shared/screenshot.ts';
import type { Annotation } from '../../src/shared/annotation/types.ts';
import type { ExportStage } from '../../src/editor/stageExport.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, renderCaptureFlow, scriptCaptureHost } from './flowHarness.tsx';
import { renderedBy } from '../editor/renderedCanvas.ts';

const shot = (id: string): Screenshot => ({
  id,
  name: id,
  dataUrl: `blob:tarn/${id}`,
  timestamp: 1,
  width: 720,
  height: 400,
  annotations: [],
  // With a thumbnail, the first-thumbnail wait stays out of these tests.
  thumbnailDataUrl: 'data:,old',
});

const edit = (n: number): Annotation[] => [{ id: `a${n}`, type: 'rectangle', x: n, y: n, width: 10, height: 10 }];

function fakeStage(picture = () => 'data:image/png;base64,AAEC') {
  const stage: ExportStage = {
    find: (selector) => (selector === '.capture-surface' ? [{ getClientRect: () => ({ x: 0, y: 0, width: 720, height: 400 }), visible: () => true }] : []),
    toCanvas: renderedBy(({ pixelRatio }) => (pixelRatio < 1 ? 'data:image/png;base64,VEhVTUI=' : picture())),
  };
  return { current: stage };
}

describe('edit synchronisation', () => {
  const host = useFakeHost();
  let locked = false;
  const clipboardWrites = () => host().calls.filter((c) => c.command === 'clipboard.write_image').length;

  beforeEach(() => {
    vi.useFakeTimers();
    scriptCaptureHost(host());
    locked = false;
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function open(active = shot('s1'), picture?: () => string) {
    const stageRef = fakeStage(picture);
    const base = { stageRef, image: {}, activeScreenshot: active, isInteractionLocked: () => locked };
    const flow = renderCaptureFlow(base);
    return { ...flow, at: (annotations: Annotation[], changes = {}) => flow.update({ ...base, annotations, ...changes }) };
  }

  it('copies 80 ms and renders the thumbnail 90 ms after the last of a burst of edits', async () => {
    const flow = open();
    await advance(500);
    for (const n of [1, 2, 3]) {
      flow.at(edit(n));
      await advance(20);
    }
    await advance(59);
    expect(clipboardWrites()).toBe(0);
    await advance(5);
    expect(clipboardWrites()).toBe(1);
    expect(flow.input.updateScreenshotThumbnail).not.toHaveBeenCalled();
    // After its next display frame.
    await advance(30);
    expect(flow.input.updateScreenshotThumbnail).toHaveBeenCalledTimes(1);
    expect(flow.input.updateScreenshotThumbnail).toHaveBeenCalledWith('s1', 'data:image/png;base64,VEhVTUI=');
    // The copy is the picture at its own size.
    const bytes = host().calls.find((c) => c.command === 'image.from_bytes')?.args.bytes as Uint8Array;
    expect(Array.from(bytes)).toEqual([0, 1, 2]);
    await advance(500);
    expect(clipboardWrites()).toBe(1);
  });

  it('schedules nothing for opening another screenshot, only for its edits', async () => {
    const flow = open();
    flow.at([], { activeScreenshot: shot('s2') });
    await advance(500);
    expect(clipboardWrites()).toBe(0);
    expect(flow.input.updateScreenshotThumbnail).not.toHaveBeenCalled();
    flow.at(edit(1), { activeScreenshot: shot('s2') });
    await advance(100);
    expect(clipboardWrites()).toBe(1);
    expect(flow.input.updateScreenshotThumbnail).toHaveBeenCalledWith('s2', expect.any(String));
  });

  it('renders a thumbnail when a picture arrives only if it replaced another or the screenshot was edited while it loaded', async () => {
    const flow = open(shot('s1'));
    const thumbnails = () => vi.mocked(flow.input.updateScreenshotThumbnail).mock.calls.length;
    const lists: Record<string, Annotation[]> = { s1: [], s2: [] };
    // Opened without its picture, which then arrives, three times over: its thumbnail already shows it.
    for (const id of ['s2', 's1', 's2']) {
      flow.at(lists[id]!, { activeScreenshot: shot(id), image: null });
      await advance(50);
      flow.at(lists[id]!, { activeScreenshot: shot(id), image: {} });
      await advance(500);
    }
    expect(thumbnails()).toBe(0);
    // Another picture of the same screenshot.
    flow.at(lists.s2!, { activeScreenshot: shot('s2'), image: {} });
    await advance(200);
    expect(thumbnails()).toBe(1);
    // An edit while the picture loads is drawn once the picture is there.
    const drawn = edit(1);
    flow.at(lists.s1!, { activeScreenshot: shot('s1'), image: null });
    flow.at(drawn, { activeScreenshot: shot('s1'), image: null });
    await advance(500);
    expect(thumbnails()).toBe(1);
    flow.at(drawn, { activeScreenshot: shot('s1'), image: {} });
    await advance(200);
    expect(thumbnails()).toBe(2);
    expect(vi.mocked(flow.input.updateScreenshotThumbnail).mock.calls[1]?.[0]).toBe('s1');
  });

  it('waits while an interaction runs: a timer that fires during it does nothing', async () => {
    const flow = open();
    flow.at(edit(1));
    await advance(40);
    locked = true;
    await advance(200);
    expect(clipboardWrites()).toBe(0);
    expect(flow.input.updateScreenshotThumbnail).not.toHaveBeenCalled();
    // The record's update at the end of the drag is the edit that schedules the copy.
    locked = false;
    flow.at(edit(2));
    await advance(100);
    expect(clipboardWrites()).toBe(1);
  });

  it('runs one copy at a time, with one follow-up for every edit made meanwhile', async () => {
    let release: () => void = () => undefined;
    let started = 0;
    host().handle('clipboard.write_image', () => {
      started += 1;
      return new Promise<null>((resolve) => (release = () => resolve(null)));
    });
    const flow = open();
    flow.at(edit(1));
    await advance(120);
    expect(started).toBe(1);
    for (const n of [2, 3, 4]) {
      flow.at(edit(n));
      await advance(100);
    }
    expect(started).toBe(1);
    release();
    await advance(20);
    expect(started).toBe(2);
    release();
    await advance(200);
    expect(started).toBe(2);
  });

  it('copies a burst of edits that come faster than a slow copy once, with the last edit drawn', async () => {
    // Each copy takes the clipboard 600 ms, as a 4K picture's does.
    const clock = vi.spyOn(performance, 'now').mockImplementation(() => Date.now());
    host().handle('clipboard.write_image', () => new Promise<null>((resolve) => setTimeout(() => resolve(null), 600)));
    let drawn = 0;
    const flow = open(shot('s1'), () => `data:image/png;base64,${btoa(String.fromCharCode(drawn))}`);
    const copied = () => host().calls.filter((c) => c.command === 'image.from_bytes').map((c) => Array.from(c.args.bytes as Uint8Array)[0]);
    const draw = async (n: number, then: number) => {
      drawn = n;
      flow.at([{ id: `a${n}`, type: 'arrow', x: n, y: n, points: [0, 0, 9, 9] }]);
      await advance(then);
    };
    await draw(1, 1000);
    expect(copied()).toEqual([1]);
    // Edits 300 ms apart: none is copied while they keep coming.
    for (const n of [2, 3, 4, 5]) await draw(n, 300);
    expect(copied()).toEqual([1]);
    await advance(250);
    expect(copied()).toEqual([1]);
    // 600 ms after the last edit (and its frame), the last edit's picture.
    await advance(100);
    expect(copied()).toEqual([1, 5]);
    await advance(2000);
    expect(copied()).toEqual([1, 5]);
    expect(clipboardWrites()).toBe(2);
    clock.mockRestore();
  });

  it('drops a copy whose screenshot was left before its frame came', async () => {
    const flow = open();
    flow.at(edit(1));
    await advance(80);
    // The timer has fired and the job waits for the next frame; another screenshot opens.
    flow.at([], { activeScreenshot: shot('s2') });
    await advance(100);
    expect(clipboardWrites()).toBe(0);
  });

  it('logs a failed copy without showing it, and the next edit tries again', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    host().handle('clipboard.write_image', () => {
      throw 'no clipboard';
    });
    host().handle('write_image_to_clipboard', () => {
      throw 'no clipboard';
    });
    const flow = open();
    flow.at(edit(1));
    await advance(100);
    expect(error).toHaveBeenCalledWith('Auto clipboard sync after edit failed:', expect.any(Error));
    expect(host().calls.some((c) => c.command === 'dialog.message')).toBe(false);
    host().handle('clipboard.write_image', null);
    flow.at(edit(2));
    await advance(100);
    expect(clipboardWrites()).toBeGreaterThan(2);
    error.mockRestore();
    warn.mockRestore();
  });
});
