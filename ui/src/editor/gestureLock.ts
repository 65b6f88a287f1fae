/**
 * The one gesture an editable node may run at a time (a move, a transform or a tip drag). It
 * reports the start once and the end once, and `release` ends a gesture still running when the
 * node goes away (an annotation removed by undo while it is dragged), so the interaction lock it
 * holds is never left taken.
 */
export interface GestureLock {
  readonly running: boolean;
  /** Starts a gesture unless one runs; true when this call started it. */
  begin(): boolean;
  /** Ends the running gesture; true when one was running. */
  end(): boolean;
  /** Ends a gesture still running, for the node's removal. */
  release(): void;
}

export function createGestureLock(hooks: { onStart(): void; onEnd(): void }): GestureLock {
  let running = false;
  const end = () => {
    if (!running) return false;
    running = false;
    hooks.onEnd();
    return true;
  };
  return {
    get running() {
      return running;
    },
    begin() {
      if (running) return false;
      running = true;
      hooks.onStart();
      return true;
    },
    end,
    release() {
      end();
    },
  };
}
