import { describe, expect, it } from 'vitest';
import { keepInWindow, type Box } from '../../src/editor/useKeptInWindow.ts';

const view = { width: 1200, height: 800 };
const form = { width: 520, height: 330 };
const toolbar: Box = { left: 300, top: 612, right: 1060, bottom: 705 };

describe('keepInWindow', () => {
  it.each<[string, { left: number; top: number }, { width: number; height: number }, Box | null, { left: number; top: number }]>([
    ['a form that fits stays', { left: 100, top: 100 }, form, null, { left: 100, top: 100 }],
    ['one reaching past the bottom right moves up and left', { left: 900, top: 600 }, form, null, { left: 668, top: 458 }],
    ['one taller than the window keeps its top at the margin', { left: 10, top: 300 }, { width: 520, height: 900 }, null, { left: 12, top: 12 }],
    ['one over the toolbar goes above it', { left: 660, top: 520 }, form, toolbar, { left: 660, top: 270 }],
    ['below the toolbar when there is no room above', { left: 660, top: 12 }, form, { left: 300, top: 100, right: 1060, bottom: 190 }, { left: 660, top: 202 }],
    ['where it is when neither fits', { left: 660, top: 12 }, { width: 520, height: 500 }, { left: 300, top: 300, right: 1060, bottom: 400 }, { left: 660, top: 12 }],
  ])('%s', (_name, place, size, avoid, expected) => {
    expect(keepInWindow(place, size, view, avoid)).toEqual(expected);
  });
});
