/**
 * Lets a canvas's pixels go at once. The engine otherwise keeps them until the element is
 * collected, which a page that sits idle between captures may not do for many of them.
 */
export function releaseCanvas(canvas: { width: number; height: number }): void {
  canvas.width = 0;
  canvas.height = 0;
}
