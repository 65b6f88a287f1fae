// Pointer places and node identity for the scene's press handling. Typed structurally, so the
// canvas library's stage and nodes fit as they are and plain objects stand in for them in tests.

export interface PointLike {
  x: number;
  y: number;
}

export interface InvertibleTransform {
  copy(): InvertibleTransform;
  invert(): InvertibleTransform;
  point(point: PointLike): PointLike;
}

export interface PointerStage {
  container(): HTMLElement | null | undefined;
  getPointerPosition(): PointLike | null | undefined;
  getAbsoluteTransform(): InvertibleTransform;
}

/** A node whose own coordinates the pointer is wanted in (the group the annotations are drawn in). */
export interface PointerFrame {
  getAbsoluteTransform(): InvertibleTransform;
}

interface ClientPoint {
  clientX: number;
  clientY: number;
}

export interface PointerEventLike {
  evt?: (Partial<ClientPoint> & { touches?: ArrayLike<ClientPoint> | undefined }) | null | undefined;
}

function clientPoint(event: PointerEventLike): ClientPoint | null {
  const native = event.evt;
  if (!native) return null;
  const touch = native.touches && native.touches.length > 0 ? native.touches[0] : undefined;
  if (touch) return { clientX: touch.clientX, clientY: touch.clientY };
  if (typeof native.clientX === 'number' && typeof native.clientY === 'number') return { clientX: native.clientX, clientY: native.clientY };
  return null;
}

/**
 * The pointer of a scene event in the coordinates of `frame` (the stage's own when not given),
 * through the frame's whole on-screen transform: the view's zoom and pan and the frame's place.
 * Null when the stage is not on the page.
 */
export function stagePointerPosition(stage: PointerStage, event: PointerEventLike, frame?: PointerFrame | null): PointLike | null {
  const container = stage.container();
  if (!container) return null;
  const client = clientPoint(event);
  let onContainer: PointLike | null | undefined;
  if (client) {
    const bounds = container.getBoundingClientRect();
    onContainer = { x: client.clientX - bounds.left, y: client.clientY - bounds.top };
  } else {
    // The scene's own last pointer place is on the container too, so it goes the same way.
    onContainer = stage.getPointerPosition();
  }
  if (!onContainer) return null;
  const inverse = (frame ?? stage).getAbsoluteTransform().copy().invert();
  const point = inverse.point(onContainer);
  return Number.isFinite(point.x) && Number.isFinite(point.y) ? { x: point.x, y: point.y } : null;
}

export interface SceneNodeLike {
  id(): string;
  name(): string;
  getParent(): SceneNodeLike | null | undefined;
}

/** Whether the node or one of its ancestors is tagged as (part of) an annotation. */
export function isAnnotationNode(node: SceneNodeLike | null | undefined): boolean {
  for (let current = node; current; current = current.getParent()) {
    if (current.id() === 'annotation' || current.name() === 'annotation') return true;
  }
  return false;
}
