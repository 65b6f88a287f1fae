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

  const routeKey = (event: KeyboardEvent) => {
    // A key that an element of the page has answered already (the text form's Escape, the colour
    // field's arrows) is done.
    if (event.defaultPrevented) return;
    for (const layer of [...layers].reverse()) {
      if (layer.takeKey?.(event)) return;
    }
    if (layers.length > 0 || !workspaceShown) return;
    for (const take of [...workspaceKeys]) {
      if (take(event)) return;
    }
  };

  // Listens only while someone is on the road, so a page without the workspace has no listener.
  let listening = false;
  const onKeyDown = (event: KeyboardEvent) => routeKey(event);
  const updateListener = () => {
    const wanted = layers.length > 0 || workspaceKeys.length > 0;
    if (wanted === listening) return;
    listening = wanted;
    if (wanted) window.addEventListener('keydown', onKeyDown);
    else window.removeEventListener('keydown', onKeyDown);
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
