import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { RegionFrame } from '../../src/overlay/RegionFrame.tsx';
import { clampRegion, resizeRegionByHandle, type FrameHandle } from '../../src/overlay/regionFrameGeometry.ts';

// Left edge 100, right edge 200, top 100, bottom 150.
const box = { x: 100, y: 100, width: 100, height: 50 };

describe('resizeRegionByHandle', () => {
  it.each<[string, FrameHandle, number, number, object]>([
    ['moves the whole frame', 'move', -130, 7, { x: -30, y: 107, width: 100, height: 50 }],
    ['shrinks from the left down to 20', 'w', 90, 0, { x: 190, y: 100, width: 20, height: 50 }],
    ['then turns over past the old right edge', 'w', 150, 0, { x: 200, y: 100, width: 50, height: 50 }],
    ['keeps 20 just past it', 'w', 110, 0, { x: 200, y: 100, width: 20, height: 50 }],
    ['shrinks from the right down to 20', 'e', -90, 0, { x: 100, y: 100, width: 20, height: 50 }],
    ['turns over past the left edge', 'e', -120, 0, { x: 80, y: 100, width: 20, height: 50 }],
    ['grows beyond 20 past the left edge', 'e', -150, 0, { x: 50, y: 100, width: 50, height: 50 }],
    ['moves top and left together', 'nw', -10, -20, { x: 90, y: 80, width: 110, height: 70 }],
    ['moves bottom and right together', 'se', 5, 5, { x: 100, y: 100, width: 105, height: 55 }],
    ['turns over vertically', 's', 0, -80, { x: 100, y: 70, width: 100, height: 30 }],
    ['leaves the other axis alone', 'n', 40, 10, { x: 100, y: 110, width: 100, height: 40 }],
  ])('%s', (_name, handle, dx, dy, expected) => {
    expect(resizeRegionByHandle(box, handle, dx, dy)).toEqual(expected);
  });

  it('passes other fields through', () => {
    expect(resizeRegionByHandle({ ...box, id: 'r1' }, 'e', 10, 0)).toMatchObject({ id: 'r1', width: 110 });
  });
});

describe('clampRegion', () => {
  const bounds = { width: 1000, height: 800 };
  it.each([
    ['cuts a frame moved against the right edge', { x: 950, y: 10, width: 100, height: 50 }, bounds, { x: 950, y: 10, width: 50, height: 50 }],
    ['stops it there at 20', { x: 990, y: 10, width: 100, height: 50 }, bounds, { x: 980, y: 10, width: 20, height: 50 }],
    ['cuts the overhang past the left and top edges', { x: -30, y: -5, width: 100, height: 50 }, bounds, { x: 0, y: 0, width: 70, height: 45 }],
    ['rounds and keeps 20', { x: 10.5, y: -0.5, width: 19.4, height: 30.5 }, bounds, { x: 11, y: 0, width: 20, height: 31 }],
    ['stays 20 wide at 0 in narrow bounds', { x: 5, y: 0, width: 30, height: 30 }, { width: 10, height: 800 }, { x: 0, y: 0, width: 20, height: 30 }],
  ])('%s', (_name, region, limits, expected) => {
    expect(clampRegion(region, limits)).toEqual(expected);
  });
});

describe('RegionFrame', () => {
  afterEach(cleanup);

  function renderFrame(region = box) {
    const props = { onRegionChange: vi.fn(), onAdjustStart: vi.fn(), onAdjustEnd: vi.fn() };
    const outer = vi.fn();
    render(
      <div onPointerDown={outer}>
        <RegionFrame region={region} bounds={{ width: 1000, height: 800 }} showSizeLabel={false} {...props} />
      </div>,
    );
    return { ...props, outer };
  }
  const handle = (name: string) => document.querySelector(`[data-handle="${name}"]`) as Element;

  it.each([
    ['above a frame with room over it', 100, '-30px'],
    ['inside the frame as far as the top needs', 12, '-12px'],
    ['inside a frame at the top', 0, '0px'],
  ])('puts the size label %s', (_name, y, top) => {
    render(<RegionFrame region={{ ...box, y }} bounds={{ width: 1000, height: 800 }} onRegionChange={vi.fn()} />);
    const label = screen.getByTestId('region-size-label');
    expect(label.textContent).toBe('100 x 50');
    expect(label.style.top).toBe(top);
  });

  it('adjusts from the region at the press, keeps the press to itself and ends at the release', () => {
    const frame = renderFrame();
    expect(fireEvent.pointerDown(handle('w'), { clientX: 100, clientY: 120, pointerId: 1 })).toBe(false);
    expect(frame.outer).not.toHaveBeenCalled();
    expect(frame.onAdjustStart).toHaveBeenCalledTimes(1);

    fireEvent.pointerMove(window, { clientX: 190, clientY: 500 });
    fireEvent.pointerMove(window, { clientX: 100, clientY: 120 });
    fireEvent.pointerUp(window);
    fireEvent.pointerMove(window, { clientX: 300, clientY: 120 });
    expect(frame.onRegionChange.mock.calls).toEqual([[{ x: 190, y: 100, width: 20, height: 50 }], [box]]);
    expect(frame.onAdjustEnd).toHaveBeenCalledTimes(1);
  });

  it('moves by a strip, cut by the bounds, and grows a small region to 20 at the first move', () => {
    const frame = renderFrame({ x: 900, y: 10, width: 10, height: 5 });
    fireEvent.pointerDown(handle('move'), { clientX: 0, clientY: 0, pointerId: 1 });
    fireEvent.pointerMove(window, { clientX: 95, clientY: 0 });
    fireEvent.pointerCancel(window);
    expect(frame.onRegionChange.mock.calls).toEqual([[{ x: 980, y: 10, width: 20, height: 20 }]]);
    expect(frame.onAdjustEnd).toHaveBeenCalledTimes(1);
  });

  it('draws its size label unless told not to, and nothing for an empty region', () => {
    render(<RegionFrame region={{ x: 0, y: 0, width: 99.5, height: 40.2 }} bounds={{ width: 500, height: 500 }} onRegionChange={vi.fn()} />);
    expect(screen.getByTestId('region-frame').textContent).toBe('100 x 40');
    expect(screen.getByTestId('region-frame').style.zIndex).toBe('40');
    cleanup();
    render(<RegionFrame region={{ x: 0, y: 0, width: 0, height: 40 }} bounds={{ width: 500, height: 500 }} onRegionChange={vi.fn()} />);
    expect(screen.queryByTestId('region-frame')).toBeNull();
  });
});
