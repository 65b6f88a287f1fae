import type Konva from 'konva';
import { createRoot } from 'react-dom/client';
import type { Annotation } from '../../src/shared/annotation/types.ts';
import { SceneHarness, type SceneControls, type SceneSetup } from './SceneHarness.tsx';

/** RGBA pixels of an area of the rendered stage, from its left, top corner. */
export interface StagePixels {
  left: number;
  top: number;
  width: number;
  height: number;
  /** Base64 of the RGBA bytes: far quicker to hand over than a list of numbers. */
  base64: string;
}

export interface PixelArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface SceneApi {
  show(setup: SceneSetup): Promise<void>;
  /** An area of the stage (in output pixels) rendered as an export renders it. */
  pixels(pixelRatio: number, area: PixelArea): StagePixels;
  setAnnotations(list: Annotation[]): Promise<void>;
  log: string[];
}

declare global {
  interface Window {
    __scene: SceneApi;
  }
}

const root = createRoot(document.getElementById('root') as HTMLElement);
let controls: SceneControls | null = null;
let drawn: (() => void) | null = null;
const log: string[] = [];
const nextDraw = () => new Promise<void>((resolve) => (drawn = resolve));
const onReady = (next: SceneControls) => {
  controls = next;
  drawn?.();
  drawn = null;
};

window.__scene = {
  log,
  show(setup) {
    const ready = nextDraw();
    root.render(<SceneHarness setup={setup} onReady={onReady} log={(entry) => log.push(entry)} />);
    return ready;
  },
  setAnnotations(list) {
    const ready = nextDraw();
    controls?.setAnnotations(() => list);
    return ready;
  },
  pixels(pixelRatio, area) {
    const stage = controls?.stage as Konva.Stage;
    const canvas = stage.toCanvas({ pixelRatio });
    const context = canvas.getContext('2d') as CanvasRenderingContext2D;
    const image = context.getImageData(area.x, area.y, area.width, area.height);
    let binary = '';
    const bytes = image.data;
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { left: area.x, top: area.y, width: image.width, height: image.height, base64: btoa(binary) };
  },
};
