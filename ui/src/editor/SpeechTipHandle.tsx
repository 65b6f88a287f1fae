import type Konva from 'konva';
import { Circle } from 'react-konva';
import { TIP_HANDLE_NAME, TIP_HANDLE_RADIUS } from './selectionHandlesLook.ts';
import type { Point } from '../shared/annotation/types.ts';

export interface SpeechTipHandleProps {
  /** Bubble-local place of the tip. */
  tip: Point;
  color: string | undefined;
  onDragStart(): void;
  onDragMove(tip: Point): void;
  onDragEnd(tip: Point): void;
}

// The tip's own gestures never reach the bubble or the canvas behind it.
const stop = (event: Konva.KonvaEventObject<Event>) => {
  event.cancelBubble = true;
};
const placeOf = (event: Konva.KonvaEventObject<DragEvent>): Point => ({ x: event.target.x(), y: event.target.y() });

/** The draggable handle of a selected speech bubble's tip, in the bubble's own (turned) frame. */
export function SpeechTipHandle({ tip, color, onDragStart, onDragMove, onDragEnd }: SpeechTipHandleProps) {
  return (
    <Circle
      name={TIP_HANDLE_NAME}
      x={tip.x}
      y={tip.y}
      radius={TIP_HANDLE_RADIUS}
      fill="#ffffff"
      strokeWidth={2}
      {...(color !== undefined && { stroke: color })}
      draggable
      onMouseDown={stop}
      onTouchStart={stop}
      onDragStart={(event) => {
        stop(event);
        onDragStart();
      }}
      onDragMove={(event) => {
        stop(event);
        onDragMove(placeOf(event));
      }}
      onDragEnd={(event) => {
        stop(event);
        onDragEnd(placeOf(event));
      }}
    />
  );
}
