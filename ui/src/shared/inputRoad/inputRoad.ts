import { stopEmptyCopy } from './emptyCopy.ts';

/**
 * The main page's one road for keys and wheel turns. What lies on top (the window picker, a
 * menu, a popover, the text form) gets a key first; the workspace's own keys (the editor's
 * commands, tool letters, Space) act only while the workspace is shown and nothing lies over it.
 * Without it a key pressed in the library would change the hidden screenshot, and one Escape
 * would both close the picker and change the tool.
 */

/** Takes a key press; answers true when it did, and the key then goes no further. */
export type KeyTaker = (event: KeyboardEvent) => boolean;

/** Something shown over the workspace, from the moment it opens until it closes. */
export interface InputLayer {
  /** Offered each key press while this layer is the top one, or the ones above it took none. */
  takeKey?: KeyTaker;
  /** Where it lies on the page: a wheel turn over it is its own, never the canvas's. */
  element?: () => Element | null;
}

export interface InputRoad {
  /** Whether the workspace is the view on show. */
  setWorkspaceShown(shown: boolean): void;
  /** Lays a layer over all that lie already; answers the function that lifts it again. */
  addLayer(layer: InputLayer): () => void;
  /** Adds a taker of the workspace's own keys; answers the function that removes it. */
  addWorkspaceKeys(taker: KeyTaker): () => void;
  /** Whether the workspace is shown with nothing over it. */
  workspaceTakesInput(): boolean;
  /** Whether a wheel turn (or pinch) with this target belongs to the canvas area `area`. */
  wheelIsCanvas(target: EventTarget | null, area: Element | null): boolean;
  /** Sends one key press down the road (the road's own window listener does this). */
  routeKey(event: KeyboardEvent): void;
}

export function createInputRoad(): InputRoad {
  let workspaceShown = true;
  const layers: InputLayer[] = [];
  const workspaceKeys: KeyTaker[] = [];

  const offerLayers = (event: KeyboardEvent) => {
    for (const layer of [...layers].reverse()) {
      if (layer.takeKey?.(event)) return true;
    }
    return false;
  };
  const offerKey = (event: KeyboardEvent) => {
    // The layers are the workspace's own, so another view takes none.
    if (!workspaceShown) return;
    if (offerLayers(event) || layers.length > 0) return;
    for (const take of [...workspaceKeys]) {
      if (take(event)) return;
    }
  };
  const routeKey = (event: KeyboardEvent) => {
    // A key that an element of the page has answered already (the text form's Escape, the colour
    // field's arrows) is done.
    if (event.defaultPrevented) return;
    offerKey(event);
    // A copy key no one took, in any view, copies what the page has selected or nothing.
    stopEmptyCopy(event);
  };

  // The web view does not hand the page the first key press a window gets after it came up, only
  // its release. Escape is what closes a layer, so a released Escape whose press never came
  // still closes one; the workspace's keys wait for a press, as a release can be what is left of
  // a key pressed elsewhere.
  const pressed = new Set<string>();
  const onPress = (event: KeyboardEvent) => {
    pressed.add(event.code);
  };
  const onRelease = (event: KeyboardEvent) => {
    const seen = pressed.delete(event.code);
    if (!seen && event.key === 'Escape' && workspaceShown) offerLayers(event);
  };
  const forgetPressed = () => pressed.clear();

  // Listens only while someone is on the road, so a page without the workspace has no listener.
  let listening = false;
  const onKeyDown = (event: KeyboardEvent) => routeKey(event);
  const updateListener = () => {
    const wanted = layers.length > 0 || workspaceKeys.length > 0;
    if (wanted === listening) return;
    listening = wanted;
    if (wanted) {
      // Presses are counted before any element can stop them.
      window.addEventListener('keydown', onPress, true);
      window.addEventListener('keydown', onKeyDown);
      window.addEventListener('keyup', onRelease);
      window.addEventListener('blur', forgetPressed);
    } else {
      window.removeEventListener('keydown', onPress, true);
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('keyup', onRelease);
      window.removeEventListener('blur', forgetPressed);
      pressed.clear();
    }
  };
  const addTo = <T>(list: T[], item: T) => {
    list.push(item);
    updateListener();
    return () => {
      const at = list.indexOf(item);
      if (at >= 0) list.splice(at, 1);
      updateListener();
    };
  };

  return {
    setWorkspaceShown(shown) {
      workspaceShown = shown;
    },
    addLayer: (layer) => addTo(layers, layer),
    addWorkspaceKeys: (taker) => addTo(workspaceKeys, taker),
    workspaceTakesInput: () => workspaceShown && layers.length === 0,
    wheelIsCanvas(target, area) {
      if (!workspaceShown || !area || !(target instanceof Node) || !area.contains(target)) return false;
      return !layers.some((layer) => layer.element?.()?.contains(target));
    },
    routeKey,
  };
}
