import type Konva from 'konva';
import { memo, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Transformer } from 'react-konva';
import { finiteOr, type Box } from './annotationGeometry.ts';
import { annotationLook } from './annotationLook.ts';
import { AnnotationShape, type ShapeEditing } from './AnnotationShape.tsx';
import {
  hitBandWidth,
  isPointType,
  movePatch,
  reflowedSpeechTip,
  reflowStartSize,
  reflowStep,
  reflowTextWidth,
  transformPatch,
} from './annotationTransform.ts';
import { createGestureLock } from './gestureLock.ts';
import type { SourceImage } from './redactionBitmap.ts';
import { SELECTION_HANDLES, TIP_HANDLE_NAME } from './selectionHandlesLook.ts';
import { speechBubblePath } from './speechBubble.ts';
import { SpeechTipHandle } from './SpeechTipHandle.tsx';
import type { Annotation, AnnotationPatch, Point, Size } from '../shared/annotation/types.ts';

export interface AnnotationNodeProps {
  annotation: Annotation;
  isSelected: boolean;
  onSelect(): void;
  /** Receives the fields a finished gesture changed. */
  onChange?: (patch: AnnotationPatch) => void;
  onInteractionStart?: () => void;
  onInteractionEnd?: () => void;
  /** After every finished gesture. */
  onInteraction?: () => void;
  onDoubleClick?: () => void;
  /** Whether a press belongs to panning the canvas (Space or the hand held): it then does nothing else. */
  pressPans?: (event: MouseEvent) => boolean;
  sourceImage: SourceImage | null | undefined;
  /** The picture's rectangle in the units the annotations are drawn in. */
  sourceRect: Box | null | undefined;
}

const BUBBLE_SHAPE = '.speech-bubble-shape';
const TIP_HANDLE = `.${TIP_HANDLE_NAME}`;
const redraw = (node: Konva.Node | null | undefined) => node?.getLayer()?.batchDraw();

/**
 * One stored annotation, editable: a press selects it, a selected one is moved by dragging and
 * resized and turned with handles, a bubble's tip has a handle of its own. Every gesture shows its
 * feedback on the scene nodes only and hands over one patch when it ends.
 */
function AnnotationNodeView(props: AnnotationNodeProps) {
  const { annotation, isSelected, sourceImage, sourceRect } = props;
  // Scene handlers read the latest inputs; they are bound once per node.
  const latest = useRef(props);
  useLayoutEffect(() => {
    latest.current = props;
  });

  const shape = useRef<Konva.Node | null>(null);
  const pressPanned = useRef(false);
  const textNode = useRef<Konva.Text | null>(null);
  const frameNode = useRef<Konva.Rect | null>(null);
  const handles = useRef<Konva.Transformer | null>(null);
  const reflow = useRef<Size | null>(null);
  const dragFrom = useRef<Point>({ x: 0, y: 0 });
  const [gesture] = useState(() =>
    createGestureLock({
      onStart: () => latest.current.onInteractionStart?.(),
      onEnd: () => {
        reflow.current = null;
        latest.current.onInteractionEnd?.();
      },
    }),
  );
  // A node removed mid-gesture (its annotation undone while dragged) still ends that gesture.
  useEffect(() => () => gesture.release(), [gesture]);

  // Attach the handles to a newly selected shape, with the shape above them.
  useEffect(() => {
    const node = shape.current;
    if (gesture.running || !node) return;
    node.draggable(isSelected);
    const transformer = handles.current;
    if (isSelected && transformer) {
      transformer.nodes([node]);
      transformer.moveToTop();
      node.moveToTop();
      redraw(node);
    }
  }, [isSelected, annotation.id, gesture]);

  // While Shift is held a corner handle keeps the box's proportions; rotation stays free.
  useEffect(() => {
    if (!isSelected) return;
    const follow = (event: KeyboardEvent) => handles.current?.keepRatio(event.shiftKey);
    window.addEventListener('keydown', follow);
    window.addEventListener('keyup', follow);
    return () => {
      window.removeEventListener('keydown', follow);
      window.removeEventListener('keyup', follow);
    };
  }, [isSelected]);

  // Refit the handles when the record changes outside a gesture (undo, the text form).
  const a = annotation;
  useEffect(() => {
    if (!isSelected || gesture.running) return;
    handles.current?.forceUpdate();
    redraw(shape.current);
  }, [isSelected, gesture, a.x, a.y, a.width, a.height, a.radiusX, a.radiusY, a.radius, a.fontSize, a.tailX, a.tailY, a.rotation, a.points, a.text, a.strokeWidth]);

  const look = annotationLook(annotation);
  if (!look) return null;

  const isTarget = (event: Konva.KonvaEventObject<Event>) => event.target === shape.current;

  const onPress = (event: Konva.KonvaEventObject<Event>) => {
    pressPanned.current = event.evt instanceof MouseEvent && latest.current.pressPans?.(event.evt) === true;
    // Neither selected nor dragged (the drag stops as it starts): the press belongs to the pan.
    if (pressPanned.current) return;
    event.cancelBubble = true;
    if (!latest.current.isSelected) latest.current.onSelect();
    const node = shape.current;
    if (!node) return;
    node.draggable(true);
    node.moveToTop();
    handles.current?.moveToTop();
    redraw(node);
  };

  const attrs: ShapeEditing['attrs'] = {
    id: 'annotation',
    name: 'annotation',
    draggable: isSelected,
    onMouseDown: onPress,
    onTouchStart: onPress,
    onDblClick: () => latest.current.onDoubleClick?.(),
    onDblTap: () => latest.current.onDoubleClick?.(),
    onDragStart: (event) => {
      if (!isTarget(event)) return;
      if (pressPanned.current) {
        event.target.stopDrag();
        return;
      }
      gesture.begin();
      dragFrom.current = event.target.position();
    },
    onDragMove: (event) => {
      if (isTarget(event)) redraw(event.target);
    },
    onDragEnd: (event) => {
      // A gesture already released (its node was going away) writes nothing.
      if (!isTarget(event) || !gesture.running) return;
      const node = event.target;
      const { annotation: record, onChange, onInteraction } = latest.current;
      if (!onChange) {
        gesture.end();
        return;
      }
      const d = { x: node.x() - dragFrom.current.x, y: node.y() - dragFrom.current.y };
      if (isPointType(record.type)) node.position({ x: 0, y: 0 });
      onChange(movePatch(record, d));
      gesture.end();
      onInteraction?.();
    },
    onTransformStart: () => {
      gesture.begin();
      reflow.current = reflowStartSize(latest.current.annotation);
    },
    onTransform: () => {
      const node = shape.current;
      if (!node) return;
      const record = latest.current.annotation;
      if (record.type === 'text') {
        const text = textNode.current;
        text?.setAttrs({ width: reflowTextWidth(text.width(), node.scaleX()), scaleX: 1, scaleY: 1 });
      } else if (record.type === 'textbox' || record.type === 'speech') {
        // Text kinds are resized by reflowing their text, never by scaling it.
        const size = reflowStep(reflow.current ?? reflowStartSize(record), node.scaleX(), node.scaleY());
        reflow.current = size;
        textNode.current?.size(size);
        if (record.type === 'textbox') {
          frameNode.current?.size(size);
        } else {
          const group = node as Konva.Group;
          const tip = reflowedSpeechTip(record, size);
          group.findOne<Konva.Path>(BUBBLE_SHAPE)?.data(speechBubblePath(size.width, size.height, tip.x, tip.y));
          group.findOne(TIP_HANDLE)?.position(tip);
        }
        node.scale({ x: 1, y: 1 });
      }
      redraw(node);
    },
    onTransformEnd: () => {
      if (!gesture.running) return;
      const node = shape.current;
      const { annotation: record, onChange, onInteraction } = latest.current;
      if (!node || !onChange) {
        gesture.end();
        return;
      }
      const state = { x: node.x(), y: node.y(), rotation: node.rotation(), scaleX: node.scaleX(), scaleY: node.scaleY() };
      let patch: AnnotationPatch;
      if (isPointType(record.type)) {
        const transform = node.getTransform().copy();
        patch = transformPatch(record, state, { mapPoint: (point) => transform.point(point) });
        node.setAttrs({ x: 0, y: 0, scaleX: 1, scaleY: 1, rotation: 0 });
      } else {
        node.scale({ x: 1, y: 1 });
        const text = textNode.current;
        patch = transformPatch(record, state, {
          mapPoint: (point) => point,
          reflow: reflow.current,
          ...(record.type === 'text' && text && { textWidth: text.width() }),
        });
      }
      onChange(patch);
      gesture.end();
      onInteraction?.();
    },
  };

  const tipHandle =
    look.kind === 'speech' ? (
      <SpeechTipHandle
        tip={look.tip}
        color={look.stroke}
        onDragStart={() => gesture.begin()}
        onDragMove={(tip) => {
          const group = shape.current as Konva.Group | null;
          group?.findOne<Konva.Path>(BUBBLE_SHAPE)?.data(speechBubblePath(look.width, look.height, tip.x, tip.y));
          redraw(group);
        }}
        onDragEnd={(tip) => {
          if (!gesture.running) return;
          const { annotation: record, onChange, onInteraction } = latest.current;
          if (!onChange) {
            gesture.end();
            return;
          }
          onChange({ tailX: finiteOr(record.x, 0) + tip.x, tailY: finiteOr(record.y, 0) + tip.y });
          gesture.end();
          onInteraction?.();
        }}
      />
    ) : undefined;

  const editing: ShapeEditing = {
    attrs,
    shapeRef: (node) => {
      shape.current = node;
    },
    textRef: (node) => {
      textNode.current = node;
    },
    frameRef: (node) => {
      frameNode.current = node;
    },
    hitStrokeWidth: hitBandWidth(annotation.strokeWidth),
    isSelected,
    ...(tipHandle && { tipHandle }),
  };

  return (
    <>
      <AnnotationShape annotation={annotation} look={look} sourceImage={sourceImage} sourceRect={sourceRect} editing={editing} />
      {isSelected && <Transformer ref={handles} {...SELECTION_HANDLES} rotateEnabled={!isPointType(annotation.type)} />}
    </>
  );
}

export const AnnotationNode = memo(AnnotationNodeView);
