import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { OverlayScene, type OverlaySceneProps } from '../../src/overlay/OverlayScene.tsx';
import type { DetectedElement } from '../../src/overlay/detectedElement.ts';

const element = (name: string, type: string, width = 100.6, height = 49.5): DetectedElement => ({
  x: -10,
  y: 20,
  width,
  height,
  screenX: -15,
  screenY: 30,
  screenWidth: 151,
  screenHeight: 74,
  name,
  type,
});

function sceneProps(overrides: Partial<OverlaySceneProps> = {}): OverlaySceneProps {
  return {
    background: 'transparent',
    showDimLayer: true,
    instruction: 'Pick something',
    isDragging: false,
    region: null,
    isEditing: false,
    detectedElements: [],
    showDetectedElements: false,
    onMouseDown: vi.fn(),
    onMouseMove: vi.fn(),
    onMouseUp: vi.fn(),
    onContextMenu: vi.fn(),
    onCancel: vi.fn(),
    ...overrides,
  };
}

function renderScene(overrides: Partial<OverlaySceneProps> = {}) {
  const props = sceneProps(overrides);
  render(<OverlayScene {...props} />);
  return props;
}

const shown = () =>
  ['overlay-dim', 'overlay-selection', 'overlay-highlight']
    .filter((id) => {
      const layer = screen.queryByTestId(id);
      return layer !== null && layer.style.visibility !== 'hidden';
    })
    .concat(screen.queryByRole('status') ? ['pill'] : []);

describe('OverlayScene', () => {
  afterEach(cleanup);

  const region = { x: 10, y: 20, width: 100.4, height: 50.5 };
  const highlighted = { detectedElements: [element('OK (Button)', 'Button')], showDetectedElements: true };

  it.each<[string, Partial<OverlaySceneProps>, string[]]>([
    ['idle', {}, ['overlay-dim', 'pill']],
    ['a highlighted element', highlighted, ['overlay-dim', 'overlay-highlight', 'pill']],
    ['highlights switched off', { ...highlighted, showDetectedElements: false }, ['overlay-dim', 'pill']],
    ['a drag drawn here, which dims around itself', { ...highlighted, isDragging: true, region }, ['overlay-dim', 'overlay-selection']],
    ['a drag that does not reach this monitor', { isDragging: true }, ['overlay-dim']],
    ['the quick editor open on a region', { isEditing: true, region }, ['overlay-dim']],
    ['the quick editor open before its region is reported', { isEditing: true, region: { ...region, width: 0 } }, ['overlay-dim']],
    ['no dim asked for', { showDimLayer: false }, ['pill']],
  ])('draws the layers for %s', (_name, props, layers) => {
    renderScene(props);
    expect(shown()).toEqual(layers);
    expect(screen.getByRole('button', { name: '×' })).toBeDefined();
  });

  it('labels the selection and a highlight with their rounded size, a nameless element by its type', () => {
    renderScene({ isDragging: true, region, detectedElements: [element('', 'Window')], showDetectedElements: true });
    expect(screen.getByTestId('overlay-selection').textContent).toBe('100 x 51');
    cleanup();
    renderScene(highlighted);
    expect(screen.getByTestId('overlay-highlight').textContent).toBe('OK (Button) - 101 x 50');
    cleanup();
    renderScene({ ...highlighted, detectedElements: [element('', 'Window')] });
    expect(screen.getByTestId('overlay-highlight').textContent).toBe('Window - 101 x 50');
    expect(screen.getByTestId('overlay-highlight').style.left).toBe('-10px');
    // At its element at once, with no glide from its last place.
    expect(screen.getByTestId('overlay-highlight').style.transition).toBe('');
  });

  // The label's top is counted from inside the selection's 2-px border; its screen top never goes above 0.
  it.each([
    ['well below the top', 100, '-30px'],
    ['30 px down', 28, '-30px'],
    ['near the top', 10, '-12px'],
    ['at the top', 0, '-2px'],
  ])('keeps the size label of a selection %s in view', (_name, y, top) => {
    renderScene({ isDragging: true, region: { ...region, y } });
    expect(screen.getByTestId('overlay-size-label').style.top).toBe(top);
  });

  it('blurs nothing behind the pill and the cancel button, over the picture the page draws too', () => {
    renderScene({ background: 'url("asset://localhost/a.bmp") no-repeat top left / 100% 100%' });
    expect(screen.getByRole('status').style.backdropFilter).toBe('');
    expect(screen.getByRole('button', { name: '×' }).style.backdropFilter).toBe('');
  });

  it.each<[string, Partial<OverlaySceneProps>, string | null]>([
    // Its edges rounded to whole pixels, as the selection's own box is placed.
    ['dims around itself with the page dim', { showDimLayer: true }, '10,20,110,71'],
    ['keeps only its halo without a picture', { showDimLayer: false }, null],
  ])('a selection %s', (_name, props, hole) => {
    renderScene({ isDragging: true, region, ...props });
    expect(screen.getByTestId('overlay-selection').style.boxShadow).toBe('0 0 0 1px rgba(255,255,255,0.75)');
    expect(screen.queryByTestId('overlay-dim')?.dataset.hole ?? null).toBe(hole);
  });

  it('dims before the press, around the selection and around the quick editor with the very same layer', () => {
    const { rerender } = render(<OverlayScene {...sceneProps()} />);
    const dim = screen.getByTestId('overlay-dim');
    expect(dim.dataset.hole).toBe('none');
    rerender(<OverlayScene {...sceneProps({ isDragging: true, region })} />);
    expect(screen.getByTestId('overlay-dim')).toBe(dim);
    rerender(<OverlayScene {...sceneProps({ region, isEditing: true })} />);
    expect(screen.getByTestId('overlay-dim')).toBe(dim);
    expect(dim.dataset.hole).toBe('10,20,110,71');
    // The selection's frame is hidden, not taken out: taking it out repaints the whole viewport.
    expect(screen.getByTestId('overlay-selection').style.visibility).toBe('hidden');
  });

  it('shows the instruction and the picture', () => {
    renderScene({ background: 'url("data:image/png;base64,AAAA") no-repeat top left / 100% 100%', instruction: 'Click on any app' });
    expect(screen.getByRole('status').textContent).toBe('Click on any app');
    expect(screen.getByTestId('overlay-scene').style.backgroundImage).toBe('url("data:image/png;base64,AAAA")');
  });

  it('passes the layer mouse events on, but not the presses of the cancel button', () => {
    const props = renderScene({ children: <p>editor</p> });
    const layer = screen.getByTestId('overlay-scene');
    const button = screen.getByRole('button', { name: '×' });
    fireEvent.mouseDown(button);
    fireEvent.mouseUp(button);
    fireEvent.click(button);
    expect(props.onMouseDown).not.toHaveBeenCalled();
    expect(props.onMouseUp).not.toHaveBeenCalled();
    expect(props.onCancel).toHaveBeenCalledTimes(1);

    fireEvent.mouseDown(layer, { clientX: 4, clientY: 5 });
    fireEvent.mouseMove(layer);
    fireEvent.mouseUp(layer);
    fireEvent.contextMenu(screen.getByText('editor'));
    expect(vi.mocked(props.onMouseDown).mock.calls[0]?.[0]).toMatchObject({ clientX: 4, clientY: 5 });
    for (const handler of [props.onMouseMove, props.onMouseUp, props.onContextMenu]) expect(handler).toHaveBeenCalledTimes(1);
  });
});
