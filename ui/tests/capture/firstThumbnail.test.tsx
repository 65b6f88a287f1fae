import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup } from '@testing-library/react';
import type { Screenshot } from '../../src/shared/screenshot.ts';
import type { ExportStage } from '../../src/editor/stageExport.ts';
import { useFakeHost } from '../bridge/useFakeHost.ts';
import { advance, renderCaptureFlow, scriptCaptureHost } from './flowHarness.tsx';
import { renderedBy } from '../editor/renderedCanvas.ts';

const shot = (id: string, extra: Partial<Screenshot> = {}): Screenshot => ({
  id,
  name: id,
  dataUrl: `blob:tarn/${id}`,
  timestamp: 1,
  width: 720,
  height: 400,
  annotations: [],
  ...extra,
});

function stageRef(url = 'data:image/png;base64,THUMB') {
  const toDataURL = vi.fn(() => url);
  const stage: ExportStage = {
    find: (selector) => (selector === '.capture-surface' ? [{ getClientRect: () => ({ x: 0, y: 0, width: 720, height: 400 }), visible: () => true }] : []),
    toCanvas: renderedBy(toDataURL),
  };
  return { ref: { current: stage }, toDataURL };
}

describe('first thumbnail', () => {
  const host = useFakeHost();

  beforeEach(() => {
    vi.useFakeTimers();
    scriptCaptureHost(host());
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it.each([
    ['a capture', undefined, 400],
    ['a scrolling capture', 'scrolling', 1800],
  ])('is rendered for %s that opens with its picture once the wait is over', async (_name, captureMode, waitMs) => {
    const { ref, toDataURL } = stageRef();
    const flow = renderCaptureFlow({ stageRef: ref, activeScreenshot: shot('s0', captureMode ? { captureMode } : {}) });
    await advance(waitMs);
    expect(toDataURL).not.toHaveBeenCalled();

    // Opened with its picture already shown: no load follows, only the wait.
    const active = shot('s1', captureMode ? { captureMode } : {});
    flow.update({ stageRef: ref, activeScreenshot: active, image: {} });
    await advance(waitMs - 1);
    expect(flow.input.updateScreenshotThumbnail).not.toHaveBeenCalled();
    await advance(50);
    // A small JPEG: thumbnails live inside the manifest, which every start reads and every change writes.
    expect(toDataURL).toHaveBeenCalledWith({ pixelRatio: 0.5, x: 0, y: 0, width: 720, height: 400, mimeType: 'image/jpeg', quality: 0.8 });
    expect(flow.input.updateScreenshotThumbnail).toHaveBeenCalledWith('s1', 'data:image/png;base64,THUMB');
  });

  it('is rendered 90 ms after the picture of the screenshot that stays active has loaded', async () => {
    const { ref } = stageRef();
    const active = shot('s1', { captureMode: 'scrolling' });
    const flow = renderCaptureFlow({ stageRef: ref, activeScreenshot: active });
    flow.update({ stageRef: ref, activeScreenshot: active, image: {} });
    await advance(89);
    expect(flow.input.updateScreenshotThumbnail).not.toHaveBeenCalled();
    await advance(20);
    expect(flow.input.updateScreenshotThumbnail).toHaveBeenCalledWith('s1', 'data:image/png;base64,THUMB');
  });

  it('is not rendered for a screenshot that already has one, nor stored for one that is no longer active', async () => {
    const { ref, toDataURL } = stageRef();
    const flow = renderCaptureFlow({ stageRef: ref, image: {}, activeScreenshot: shot('s1', { thumbnailDataUrl: 'data:,old' }) });
    await advance(1000);
    expect(toDataURL).not.toHaveBeenCalled();

    flow.update({ stageRef: ref, image: {}, activeScreenshot: shot('s2') });
    await advance(400);
    // The export waits for the next frame; another screenshot opens before it.
    flow.update({ stageRef: ref, image: {}, activeScreenshot: shot('s3', { thumbnailDataUrl: 'data:,s3' }) });
    await advance(50);
    expect(flow.input.updateScreenshotThumbnail).not.toHaveBeenCalled();
  });

  it('renders at once at the end of a drag, at most once per 90 ms', async () => {
    const { ref, toDataURL } = stageRef();
    const flow = renderCaptureFlow({ stageRef: ref, image: {}, activeScreenshot: shot('s1', { thumbnailDataUrl: 'data:,old' }) });
    await advance();
    flow.result.current.handleAnnotationInteraction();
    await advance(20);
    flow.result.current.handleAnnotationInteraction();
    await advance(20);
    expect(toDataURL).toHaveBeenCalledTimes(1);
    await advance(60);
    flow.result.current.handleAnnotationInteraction();
    await advance(20);
    expect(toDataURL).toHaveBeenCalledTimes(2);
  });
});
