import type Konva from 'konva';
import type { ReactNode } from 'react';
import { Arrow, Circle, Ellipse, Group, Line, Path, Rect, Text, type KonvaNodeEvents } from 'react-konva';
import type { Box } from './annotationGeometry.ts';
import { SPEECH_SHADOW, type AnnotationLook, type TextLook } from './annotationLook.ts';
import { BlurPixelateNode } from './BlurPixelateNode.tsx';
import { traceSmoothStroke } from './smoothStroke.ts';
import type { SourceImage } from './redactionBitmap.ts';
import type { Annotation } from '../shared/annotation/types.ts';

/** What the editable node adds to the plain drawing. */
export interface ShapeEditing {
  /** Tags, drag state and handlers of the shape node (the top node of the annotation). */
  attrs: Partial<Konva.NodeConfig> & KonvaNodeEvents;
  shapeRef(node: Konva.Node | null): void;
  /** The text node of a text, text box or bubble, and the frame of a text box, for reflowing. */
  textRef(node: Konva.Text | null): void;
  frameRef(node: Konva.Rect | null): void;
  /** Width of the pressable band along a line, arrow or stroke. */
  hitStrokeWidth: number;
  isSelected: boolean;
  /** Drawn above a bubble's body while it is selected. */
  tipHandle?: ReactNode;
}

export interface AnnotationShapeProps {
  annotation: Annotation;
  look: AnnotationLook;
  sourceImage: SourceImage | null | undefined;
  sourceRect: Box | null | undefined;
  editing?: ShapeEditing;
}

/** Drops the keys whose value is undefined, for configs that must not receive them. */
function defined<T extends object>(values: T): { [K in keyof T]?: Exclude<T[K], undefined> } {
  return Object.fromEntries(Object.entries(values).filter(([, v]) => v !== undefined)) as { [K in keyof T]?: Exclude<T[K], undefined> };
}

function textConfig(text: TextLook) {
  return {
    text: text.text,
    fontSize: text.fontSize,
    fontFamily: text.fontFamily,
    fontStyle: text.fontStyle,
    textDecoration: text.textDecoration,
    lineHeight: text.lineHeight,
    padding: text.padding,
    align: text.align,
    verticalAlign: text.verticalAlign,
    wrap: text.wrap,
    ...defined({ fill: text.fill }),
  };
}

/** One annotation drawn with its kind's look; `editing` turns it into the editable node's shape. */
export function AnnotationShape({ annotation, look, sourceImage, sourceRect, editing }: AnnotationShapeProps) {
  const attrs = editing?.attrs ?? {};
  const shapeRef = editing?.shapeRef;
  // Parts of a composed shape leave presses to their group's main body.
  const partListening = !editing;
  switch (look.kind) {
    case 'rect':
      return (
        <Rect
          ref={shapeRef}
          x={look.box.x}
          y={look.box.y}
          width={look.box.width}
          height={look.box.height}
          rotation={look.rotation}
          fill={look.fill}
          opacity={look.opacity}
          {...defined({ stroke: look.stroke, strokeWidth: look.strokeWidth, dash: look.dash })}
          {...attrs}
        />
      );
    case 'ellipse':
      return (
        <Ellipse
          ref={shapeRef}
          x={look.x}
          y={look.y}
          radiusX={look.radiusX}
          radiusY={look.radiusY}
          rotation={look.rotation}
          fill={look.fill}
          {...defined({ stroke: look.stroke, strokeWidth: look.strokeWidth, dash: look.dash })}
          {...attrs}
        />
      );
    case 'arrow':
    case 'line': {
      const stroke = defined({ stroke: look.stroke, strokeWidth: look.strokeWidth, dash: look.dash });
      const hit = editing ? { hitStrokeWidth: editing.hitStrokeWidth } : {};
      const shape =
        look.kind === 'arrow' ? (
          <Arrow points={look.points} pointerLength={look.headLength} pointerWidth={look.headWidth} {...defined({ fill: look.stroke })} {...stroke} {...hit} />
        ) : (
          <Line
            points={look.points}
            tension={look.tension}
            lineCap="round"
            lineJoin="round"
            {...(look.tension !== 0 && { sceneFunc: drawSmoothStroke })}
            {...stroke}
            {...hit}
          />
        );
      // The editable node wraps the stroke in a group resting at the origin, which moves and scales.
      return editing ? (
        <Group ref={shapeRef} {...attrs}>
          {shape}
        </Group>
      ) : (
        shape
      );
    }
    case 'text':
      return <Text ref={editing ? (node) => { editing.shapeRef(node); editing.textRef(node); } : undefined} x={look.x} y={look.y} width={look.width} rotation={look.rotation} {...textConfig(look.text)} {...attrs} />;
    case 'textbox':
      return (
        <Group ref={shapeRef} x={look.x} y={look.y} rotation={look.rotation} {...attrs}>
          <Rect
            ref={editing?.frameRef}
            width={look.width}
            height={look.height}
            cornerRadius={look.frame.cornerRadius}
            fill={look.frame.fill}
            {...defined({ stroke: look.frame.stroke, strokeWidth: look.frame.strokeWidth })}
          />
          <Text ref={editing?.textRef} width={look.width} height={look.height} listening={partListening} {...textConfig(look.text)} />
        </Group>
      );
    case 'speech':
      return (
        <Group ref={shapeRef} x={look.x} y={look.y} rotation={look.rotation} {...attrs}>
          <Path
            {...(editing && { name: 'speech-bubble-shape' })}
            data={look.path}
            fill={look.fill}
            strokeWidth={look.strokeWidth}
            lineJoin="round"
            shadowColor={SPEECH_SHADOW.color}
            shadowBlur={SPEECH_SHADOW.blur}
            shadowOffsetX={SPEECH_SHADOW.offsetX}
            shadowOffsetY={SPEECH_SHADOW.offsetY}
            {...defined({ stroke: look.stroke })}
          />
          <Text
            ref={editing?.textRef}
            {...(editing && { name: 'speech-bubble-text' })}
            width={look.width}
            height={look.height}
            listening={partListening}
            {...textConfig(look.text)}
          />
          {editing?.isSelected && editing.tipHandle}
        </Group>
      );
    case 'step':
      return (
        <Group ref={shapeRef} x={look.x} y={look.y} rotation={look.rotation} {...attrs}>
          <Circle radius={look.radius} strokeWidth={2} {...defined({ fill: look.color, stroke: look.color })} />
          <Text
            x={look.labelOffset.x}
            y={look.labelOffset.y}
            text={look.label}
            fontSize={16}
            fontStyle="bold"
            fill="#ffffff"
            fontFamily={look.fontFamily}
            listening={partListening}
          />
        </Group>
      );
    case 'redaction':
      return (
        <BlurPixelateNode
          annotation={annotation}
          mode={look.mode}
          sourceImage={sourceImage}
          sourceRect={sourceRect}
          showOutline={editing ? editing.isSelected : true}
          {...(editing && { groupRef: editing.shapeRef, groupAttrs: attrs })}
        />
      );
  }
}

/** A smoothed line's drawing (also its hit area), the curve the line itself would draw, in pieces. */
function drawSmoothStroke(context: Konva.Context, shape: Konva.Shape): void {
  const line = shape as Konva.Line;
  traceSmoothStroke(context, line.points(), line.getTensionPoints());
  context.strokeShape(line);
}
