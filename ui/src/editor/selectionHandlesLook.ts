import type Konva from 'konva';
import { acceptHandleBox } from './annotationTransform.ts';

const ACCENT = '#BC2026';

/** The transform handles' look and limits; the canvas library draws them in screen pixels. */
export const SELECTION_HANDLES: Partial<Konva.TransformerConfig> = {
  anchorSize: 8,
  anchorCornerRadius: 2,
  anchorFill: '#ffffff',
  anchorStroke: ACCENT,
  anchorStrokeWidth: 1,
  borderStroke: ACCENT,
  borderStrokeWidth: 1,
  borderDash: [4, 4],
  rotateAnchorOffset: 25,
  rotateLineVisible: true,
  rotationSnaps: [],
  keepRatio: false,
  flipEnabled: false,
  ignoreStroke: false,
  boundBoxFunc: acceptHandleBox,
};

export const TIP_HANDLE_NAME = 'speech-tip-handle';
export const TIP_HANDLE_RADIUS = 6;
