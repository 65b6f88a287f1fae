import { describe, expect, it, vi } from 'vitest';
import { createAppStore } from '../../src/shared/store/appStore.ts';
import type { NewScreenshot, Screenshot } from '../../src/shared/screenshot.ts';
import type { Annotation } from '../../src/shared/annotation/types.ts';

const shot = (id: string, extra: Partial<NewScreenshot> = {}): NewScreenshot => ({
  id,
  name: `Screenshot ${id}`,
  dataUrl: `blob:tarn/${id}`,
  timestamp: 1,
  width: 400,
  height: 300,
  ...extra,
});
const mark = (id: string, extra: Partial<Annotation> = {}): Annotation => ({ id, type: 'rectangle', x: 1, y: 2, ...extra });
const ids = (list: readonly { id: string }[]) => list.map((item) => item.id);

function storeWith(...screenshots: NewScreenshot[]) {
  const effects = { revokeObjectUrl: vi.fn(), deleteImage: vi.fn(() => Promise.resolve()) };
  const store = createAppStore(effects);
  for (const s of [...screenshots].reverse()) store.addScreenshot(s);
  return { store, effects, state: () => store.getState() };
}

describe('undo and redo', () => {
  it('a change after undo drops the redo tail', () => {
    const { store, state } = storeWith(shot('s1'));
    for (const id of ['a', 'b', 'c']) store.addAnnotation(mark(id));
    store.undo();
    store.undo();
    expect(ids(state().annotations)).toEqual(['a']);
    store.addAnnotation(mark('d'));
    expect(state().history.map(ids)).toEqual([[], ['a'], ['a', 'd']]);
    expect(state().historyStep).toBe(2);
    store.redo();
    expect(ids(state().annotations)).toEqual(['a', 'd']);
  });

  it('does nothing at either end', () => {
    const { store, state } = storeWith(shot('s1'));
    const before = state();
    store.undo();
    store.redo();
    expect(state()).toBe(before);
  });

  it('an update naming no record still records a snapshot', () => {
    const { store, state } = storeWith(shot('s1', { annotations: [mark('a')] }));
    store.updateAnnotation('nope', { x: 9 });
    expect(state().historyStep).toBe(1);
    store.undo();
    expect(state().annotations).toEqual([mark('a')]);
  });

  it('an update merges the patch and removes fields given as undefined', () => {
    const { store, state } = storeWith(shot('s1', { annotations: [mark('a', { rotation: 30 })] }));
    store.updateAnnotation('a', { x: 40, rotation: undefined });
    expect(state().annotations).toEqual([{ id: 'a', type: 'rectangle', x: 40, y: 2 }]);
  });

  it('the step counter does not follow undo', () => {
    const { store, state } = storeWith(shot('s1'));
    for (const n of [1, 2]) {
      store.addAnnotation(mark(`step${n}`, { type: 'step', stepNumber: state().stepCounter }));
      store.incrementStepCounter();
    }
    store.undo();
    expect(ids(state().annotations)).toEqual(['step1']);
    expect(state().stepCounter).toBe(3);
  });
});

describe('activation', () => {
  it('starts with nothing active', () => {
    const { state } = storeWith();
    expect(state()).toMatchObject({ activeScreenshot: null, annotations: [], history: [[]], historyStep: 0, stepCounter: 1 });
  });

  it('a new capture opens with its annotations as the first snapshot', () => {
    const { store, state } = storeWith();
    store.addScreenshot(shot('s1', { annotations: [mark('q')] }));
    expect(state().activeScreenshot?.id).toBe('s1');
    expect(ids(state().annotations)).toEqual(['q']);
    store.undo();
    expect(ids(state().annotations)).toEqual(['q']);
  });

  it.each<[string, Annotation[], number]>([
    ['steps 1, 2 and 5', [1, 2, 5].map((n) => mark(`n${n}`, { type: 'step', stepNumber: n })), 6],
    ['a step without a number', [mark('n', { type: 'step' })], 1],
    ['no annotations', [], 1],
  ])('opening a screenshot with %s sets the step counter to %i', (_name, annotations, counter) => {
    const { store, state } = storeWith(shot('s1'), shot('s2', { annotations }));
    store.setActiveScreenshot(state().screenshots.find((s) => s.id === 's2') ?? null);
    expect(state().stepCounter).toBe(counter);
  });

  it('switching away and back keeps the edits but not the history', () => {
    const { store, state } = storeWith(shot('a'), shot('b'));
    store.addAnnotation(mark('x'));
    const find = (id: string) => state().screenshots.find((s) => s.id === id) ?? null;
    store.setActiveScreenshot(find('b'));
    store.setActiveScreenshot(find('a'));
    expect(ids(state().annotations)).toEqual(['x']);
    expect(state().historyStep).toBe(0);
  });

  it('choosing the active screenshot again keeps history and counter', () => {
    const { store, state } = storeWith(shot('a'));
    store.addAnnotation(mark('x'));
    store.incrementStepCounter();
    store.setActiveScreenshot(state().screenshots[0] ?? null);
    expect(state().historyStep).toBe(1);
    expect(state().stepCounter).toBe(2);
  });
});

describe('write-back', () => {
  it('copies every change into the active record and its list entry', () => {
    const { store, state } = storeWith(shot('a'), shot('b'));
    store.addAnnotation(mark('x', { type: 'freehand', points: [0, 0, 5, 5, 9, 9], dash: [2, 6] }));
    const entry = state().screenshots.find((s) => s.id === 'a');
    expect(entry?.annotations).toEqual(state().annotations);
    expect(state().activeScreenshot?.annotations).toEqual(state().annotations);
    expect(entry?.annotations[0]?.points).not.toBe(state().annotations[0]?.points);
    expect(entry?.annotations[0]?.dash).not.toBe(state().annotations[0]?.dash);
    expect(state().screenshots.find((s) => s.id === 'b')?.annotations).toEqual([]);

    store.undo();
    expect(state().screenshots.find((s) => s.id === 'a')?.annotations).toEqual([]);
  });

  it('changes with nothing active touch only the editor list', () => {
    const { store, state } = storeWith(shot('a'));
    store.setActiveScreenshot(null);
    store.addAnnotation(mark('x'));
    expect(ids(state().annotations)).toEqual(['x']);
    expect(state().screenshots[0]?.annotations).toEqual([]);
  });

  it('changes made one after the other are all kept', () => {
    const { store, state } = storeWith(shot('a'));
    store.addAnnotation(mark('x'));
    store.addAnnotation(mark('y'));
    store.deleteAnnotation('x');
    expect(ids(state().screenshots[0]?.annotations ?? [])).toEqual(['y']);
  });

  it('a thumbnail reaches the list entry and the active record', () => {
    const { store, state } = storeWith(shot('a'), shot('b'));
    store.updateScreenshotThumbnail('a', 'data:image/png;base64,AA==');
    expect(state().activeScreenshot?.thumbnailDataUrl).toBe('data:image/png;base64,AA==');
    expect(state().screenshots.map((s) => s.thumbnailDataUrl)).toEqual(['data:image/png;base64,AA==', undefined]);
  });
});

describe('deleteScreenshot', () => {
  it('deleting the active one opens the newest remaining with its annotations', () => {
    const { store, state, effects } = storeWith(shot('a', { thumbnailDataUrl: 'blob:tarn/thumb' }), shot('b', { annotations: [mark('m')] }));
    store.deleteScreenshot('a');
    expect(state().activeScreenshot?.id).toBe('b');
    expect(ids(state().annotations)).toEqual(['m']);
    expect(effects.revokeObjectUrl.mock.calls).toEqual([['blob:tarn/a'], ['blob:tarn/thumb']]);
    expect(effects.deleteImage).toHaveBeenCalledWith('a');
  });

  it('deleting the last one leaves nothing active', () => {
    const { store, state } = storeWith(shot('a', { annotations: [mark('m', { type: 'step', stepNumber: 4 })] }));
    store.deleteScreenshot('a');
    expect(state()).toMatchObject({ screenshots: [], activeScreenshot: null, annotations: [], stepCounter: 1 });
  });

  it('deleting another one keeps the active screenshot and its history', () => {
    const { store, state } = storeWith(shot('a'), shot('b'));
    store.addAnnotation(mark('x'));
    store.deleteScreenshot('b');
    expect(state().activeScreenshot?.id).toBe('a');
    expect(state().historyStep).toBe(1);
  });

  it('a failed image removal is only logged', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const store = createAppStore({ revokeObjectUrl: () => undefined, deleteImage: () => Promise.reject('disk gone') });
    store.addScreenshot(shot('a', { dataUrl: 'asset://localhost/%2Ftmp%2Fa.png' }));
    store.deleteScreenshot('a');
    await new Promise((done) => setTimeout(done));
    expect(store.getState().screenshots).toEqual([]);
    expect(error).toHaveBeenCalledWith('Failed to remove persisted screenshot asset:', 'disk gone');
    error.mockRestore();
  });
});

describe('library load', () => {
  const saved = [shot('old1'), shot('old2')].map((s) => ({ ...s, annotations: [] }));

  it('fills an empty store and opens the newest saved screenshot', () => {
    const { store, state } = storeWith();
    store.mergeLoadedScreenshots(saved);
    expect(ids(state().screenshots)).toEqual(['old1', 'old2']);
    expect(state().activeScreenshot?.id).toBe('old1');
  });

  it('keeps captures that arrived meanwhile first and active', () => {
    const { store, state } = storeWith(shot('new'), shot('old2'));
    store.mergeLoadedScreenshots(saved);
    expect(ids(state().screenshots)).toEqual(['new', 'old2', 'old1']);
    expect(state().activeScreenshot?.id).toBe('new');
  });

  // Its picture is written as it arrives, so a load that lists the folder then offers it again.
  it('keeps one entry, the capture, when a capture arrives after the load recovered its picture', () => {
    const { store, state } = storeWith();
    store.mergeLoadedScreenshots([{ ...shot('new', { name: 'Recovered new' }), annotations: [] }, ...saved]);
    store.addScreenshot(shot('new', { name: 'Screenshot 3:11 AM' }));
    expect(ids(state().screenshots)).toEqual(['new', 'old1', 'old2']);
    expect(state().screenshots[0]?.name).toBe('Screenshot 3:11 AM');
    expect(state().activeScreenshot?.name).toBe('Screenshot 3:11 AM');
  });

  it('releases every object URL when the store goes away', () => {
    const { store, effects } = storeWith(shot('a'), shot('b', { dataUrl: 'data:image/png;base64,AA==' }));
    store.releaseAll();
    expect(effects.revokeObjectUrl.mock.calls).toEqual([['blob:tarn/a']]);
  });
});

describe('pictures of screenshots not shown', () => {
  const fileUrl = (path: string) => `asset://localhost/${encodeURIComponent(path)}`;
  const bytes = () => new Uint8Array([137, 80, 78, 71]);
  const libraryPath = (id: string) => `/data/library/images/${id}.png`;
  function pictureStore() {
    const effects = { revokeObjectUrl: vi.fn(), fileUrl };
    return { store: createAppStore(effects), effects };
  }
  const entry = (store: ReturnType<typeof createAppStore>, id: string) => store.getState().screenshots.find((s) => s.id === id);
  // What the page holds of a capture's whole picture: its bytes, or a URL made of them.
  const heldInMemory = (s: Screenshot | undefined) =>
    Boolean(s?.originalBytes) || Boolean(s?.dataUrl.startsWith('blob:')) || Boolean(s?.dataUrl.startsWith('data:'));

  it.each([
    ['another capture becomes active after the write', ['write a', 'add b']],
    ['the write ends after another capture became active', ['add b', 'write a']],
    ['another saved screenshot is opened', ['write a', 'add b', 'open a', 'write b', 'open b']],
  ])('a capture in its library file holds no picture once hidden: %s', (_name, steps) => {
    const { store, effects } = pictureStore();
    store.addScreenshot(shot('a', { originalBytes: bytes() }));
    for (const step of steps) {
      const [verb, id] = step.split(' ') as [string, string];
      if (verb === 'add') store.addScreenshot(shot(id, { dataUrl: `blob:tarn/${id}`, originalBytes: bytes() }));
      if (verb === 'write') store.setOriginalFilePaths([{ id, path: libraryPath(id) }]);
      if (verb === 'open') store.setActiveScreenshot(entry(store, id) ?? null);
    }
    const hidden = store.getState().screenshots.filter((s) => s.id !== store.getState().activeScreenshot?.id);
    for (const s of hidden) {
      expect(heldInMemory(s)).toBe(false);
      expect(s.dataUrl).toBe(fileUrl(libraryPath(s.id)));
    }
    expect(effects.revokeObjectUrl).toHaveBeenCalledWith('blob:tarn/a');
  });

  it('keeps the picture of a capture that is in no file yet, and opening a hidden one loads it from its file', () => {
    const { store, effects } = pictureStore();
    store.addScreenshot(shot('a', { originalBytes: bytes() }));
    store.addScreenshot(shot('b', { originalBytes: bytes() }));
    expect(entry(store, 'a')?.originalBytes).toEqual(bytes());
    expect(effects.revokeObjectUrl).not.toHaveBeenCalled();
    // The one shown keeps what it arrived with until another is shown.
    store.setOriginalFilePaths([{ id: 'b', path: libraryPath('b') }]);
    expect(heldInMemory(store.getState().activeScreenshot ?? undefined)).toBe(true);

    store.setOriginalFilePaths([{ id: 'a', path: libraryPath('a') }]);
    store.setActiveScreenshot(entry(store, 'a') ?? null);
    expect(store.getState().activeScreenshot).toMatchObject({ id: 'a', dataUrl: fileUrl(libraryPath('a')), originalFilePath: libraryPath('a') });
    expect(store.getState().activeScreenshot?.originalBytes).toBeUndefined();
  });
});

describe('first thumbnail of a capture', () => {
  it.each([
    ['is drawn from the picture it arrived with', {}, false, 'data:image/png;base64,DRAWN'],
    ['is not asked for one that comes with annotations', { annotations: [mark('a')] }, false, undefined],
    ['does not replace one the editor made meanwhile', {}, true, 'data:,editor'],
  ])('%s', async (_name, extra: Partial<NewScreenshot>, editorFirst, expected) => {
    let finish: (url: string) => void = () => undefined;
    const makeThumbnail = vi.fn(() => new Promise<string | undefined>((done) => (finish = done)));
    const store = createAppStore({ revokeObjectUrl: vi.fn(), makeThumbnail });
    store.addScreenshot(shot('a', extra));
    if (editorFirst) store.updateScreenshotThumbnail('a', 'data:,editor');
    finish('data:image/png;base64,DRAWN');
    await Promise.resolve();
    expect(store.getState().screenshots[0]?.thumbnailDataUrl).toBe(expected);
    expect(store.getState().activeScreenshot?.thumbnailDataUrl).toBe(expected);
  });
});
