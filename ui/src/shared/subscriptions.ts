import { isHostAvailable, listen, type EventHandler, type UnlistenFn } from '../bridge/index.ts';

/** Host event subscriptions that end together; one whose registration completes after the end is removed at once. */
export interface Subscriptions {
  /** Resolves true once the handler is live; false when the set was closed meanwhile, or outside the host. */
  add<T>(event: string, handler: EventHandler<T>): Promise<boolean>;
  readonly isOpen: boolean;
  close(): void;
}

export function createSubscriptions(): Subscriptions {
  let open = true;
  const stops: UnlistenFn[] = [];
  return {
    async add(event, handler) {
      // A plain browser (the dev server) has no back end to hear from.
      if (!isHostAvailable()) return false;
      const stop = await listen(event, handler);
      if (!open) {
        stop();
        return false;
      }
      stops.push(stop);
      return true;
    },
    get isOpen() {
      return open;
    },
    close() {
      open = false;
      for (const stop of stops.splice(0)) stop();
    },
  };
}
