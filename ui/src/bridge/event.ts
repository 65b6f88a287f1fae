import { getHost, HOST_UNAVAILABLE, invoke, type HostEvent } from './core.ts';

export type EventHandler<T> = (e: HostEvent<T>) => void;
export type UnlistenFn = () => void;

/**
 * Subscribes to a back-end or page event. The host checks the window's permission in
 * `event.listen`, so nothing is registered until it agrees; its rejection is passed on.
 */
export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  await invoke('event.listen', { event });
  const host = getHost();
  if (!host) throw HOST_UNAVAILABLE;
  // Payloads arrive as decoded JSON; their shape is the emitter's contract, not checked here.
  const remove = host.addListener(event, (e) => handler(e as HostEvent<T>));
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    remove();
    // Delivery has already stopped locally; a failed unlisten leaves nothing to undo.
    invoke('event.unlisten', { event }).catch(() => undefined);
  };
}

/** Like `listen`, but the handler runs for the first event only. */
export async function once<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  let fired = false;
  let stop: UnlistenFn | undefined;
  stop = await listen<T>(event, (e) => {
    if (fired) return;
    fired = true;
    stop?.();
    handler(e);
  });
  // An event delivered before `listen` returned could not unlisten yet.
  if (fired) stop();
  return stop;
}

/** Broadcasts to every window, this one included. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('event.emit', payload === undefined ? { event } : { event, payload });
}
