import { describe, expect, it, vi } from 'vitest';
import { createAppStore } from '../../src/shared/store/appStore.ts';
import { upgradeThumbnails } from '../../src/library/thumbnailUpgrade.ts';
import { shot } from './libraryShot.ts';

describe('thumbnails saved larger by an earlier version', () => {
  it('are encoded again and handed over at once, where they have not changed meanwhile', async () => {
    const store = createAppStore();
    const saved = [
      shot('a', { thumbnailDataUrl: 'data:image/png;base64,AAAA' }, false),
      shot('b', { thumbnailDataUrl: 'data:image/jpeg;base64,BBBB' }, false),
      shot('c', { thumbnailDataUrl: 'data:image/png;base64,CCCC' }, false),
      shot('d', { thumbnailDataUrl: 'data:image/png;base64,DDDD' }, false),
    ];
    store.mergeLoadedScreenshots(saved);
    const encode = vi.fn(async (url: string) => (url.includes('DDDD') ? undefined : url.replace('png', 'jpeg')));
    const apply = vi.fn((changes: Parameters<typeof store.replaceThumbnails>[0]) => store.replaceThumbnails(changes));
    const done = upgradeThumbnails(saved, apply, encode);
    // The editor drew a new one for c meanwhile: that one stays.
    store.updateScreenshotThumbnail('c', 'data:image/jpeg;base64,NEW');
    await done;

    expect(encode.mock.calls.map(([url]) => url)).toEqual(['data:image/png;base64,AAAA', 'data:image/png;base64,CCCC', 'data:image/png;base64,DDDD']);
    expect(apply).toHaveBeenCalledTimes(1);
    expect(store.getState().screenshots.map((s) => s.thumbnailDataUrl)).toEqual([
      'data:image/jpeg;base64,AAAA',
      'data:image/jpeg;base64,BBBB',
      'data:image/jpeg;base64,NEW',
      'data:image/png;base64,DDDD',
    ]);
    expect(store.getState().activeScreenshot?.thumbnailDataUrl).toBe('data:image/jpeg;base64,AAAA');
  });

  it('a JPEG of a tall picture of its whole length is cut to the bound too; a small one is left', async () => {
    const tall = `data:image/jpeg;base64,${'T'.repeat(520_000)}`;
    const saved = [shot('t', { thumbnailDataUrl: tall }, false), shot('s', { thumbnailDataUrl: 'data:image/jpeg;base64,SMALL' }, false)];
    const encode = vi.fn(async () => 'data:image/jpeg;base64,CUT');
    const apply = vi.fn();
    await upgradeThumbnails(saved, apply, encode);
    expect(encode).toHaveBeenCalledTimes(1);
    expect(apply).toHaveBeenCalledWith([{ id: 't', from: tall, to: 'data:image/jpeg;base64,CUT' }]);
  });
});
