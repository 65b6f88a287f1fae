// Throwaway stand-in until the scene components land.
import type Konva from 'konva';

export function stagePointerPosition(stage: Konva.Stage | null | undefined, _event?: unknown): { x: number; y: number } | null {
  if (!stage || !stage.container()) return null;
  return stage.getRelativePointerPosition();
}

export function isAnnotationNode(node: Konva.Node | null | undefined): boolean {
  for (let n: Konva.Node | null | undefined = node; n; n = n.getParent()) {
    if (n.id() === 'annotation' || n.name() === 'annotation') return true;
  }
  return false;
}
