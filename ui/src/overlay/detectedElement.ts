/** One snap candidate as the page keeps it: CSS pixels of this overlay, with the back end's screen rectangle. */
export interface DetectedElement {
  /** Not clipped: the box may start left of or above the viewport and reach past it. */
  x: number;
  y: number;
  width: number;
  height: number;
  screenX: number;
  screenY: number;
  screenWidth: number;
  screenHeight: number;
  name: string;
  /** The element kind as the back end spells it ("Button", "Window" …). */
  type: string;
}
