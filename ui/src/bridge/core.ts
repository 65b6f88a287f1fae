import type { TarnHostInfo } from './globals.d.ts';

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

/** The object the native host injects as `window.__TARN__`. */
export interface Host extends TarnHostInfo {
  /** Resolves with the decoded reply or rejects with the back end's error text. */
  invoke(command: string, args?: object): Promise<unknown>;
  /** Returns a function that removes the handler. */
  addListener(event: string, handler: (e: HostEvent) => void): () => void;
}

export const HOST_UNAVAILABLE = 'The native host is not available';
/** The host's rejection of a call left unanswered because its window closed meanwhile. */
export const NO_ANSWER = 'The window closed before the host answered';

// Outside the host (dev server, plain browser) pages behave as the main window.
const DEFAULT_LABEL = 'main';

let hostOverride: Host | null = null;

/** Swaps in a fake host; `null` goes back to whatever the page was given. */
export function setHostForTests(host: Host | null): void {
  hostOverride = host;
}

function isHost(value: Host | TarnHostInfo): value is Host {
  return 'invoke' in value && typeof value.invoke === 'function';
}

/** Looked up on every call so a swapped host takes effect at once. */
export function getHost(): Host | undefined {
  if (hostOverride) return hostOverride;
  const injected = window.__TARN__;
  return injected && isHost(injected) ? injected : undefined;
}

export function isHostAvailable(): boolean {
  return getHost() !== undefined;
}

/** The label of this page's window; 'main' when not running inside the host. */
export function currentLabel(): string {
  return (hostOverride ?? window.__TARN__)?.label ?? DEFAULT_LABEL;
}

/** Rejects with a plain string, as the host does, so callers handle one error shape. */
export function invoke<T = unknown>(command: string, args?: object): Promise<T> {
  const host = getHost();
  if (!host) return Promise.reject(HOST_UNAVAILABLE);
  try {
    // Back-end commands always take an object, even when it is empty.
    return host.invoke(command, args ?? {}) as Promise<T>;
  } catch (error) {
    // Arguments the host cannot encode throw synchronously; keep the failure on the promise.
    return Promise.reject(error);
  }
}
