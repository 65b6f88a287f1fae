// A stand-in for the native host, for tests only: nothing in the app imports this file,
// so it never reaches the production bundle.
import type { Host, HostEvent } from './core.ts';

export type FakeHandler = (args: Record<string, unknown>) => unknown;

export interface FakeCall {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeHost extends Host {
  /** Scripts a command: a function is called with the args, anything else is the reply. */
  handle(command: string, reply: unknown): void;
  /** Every invoke, in order, with args as the back end would decode them. */
  readonly calls: readonly FakeCall[];
  /** Delivers an event to this page's listeners, as a back-end event would. */
  emitFromBackend(event: string, payload?: unknown): void;
}

// Same wire format as the host, so anything that does not survive JSON fails here too.
const BYTES_TAG = '$tarnBytes';

// By tag, not instanceof: under test, bytes may come from another realm (TextEncoder's, for one).
const isTagged = (value: unknown, tag: string) => Object.prototype.toString.call(value) === `[object ${tag}]`;

function toWire(_key: string, value: unknown): unknown {
  const isBytes = isTagged(value, 'Uint8Array');
  if (!isBytes && !isTagged(value, 'ArrayBuffer')) return value;
  const bytes = new Uint8Array(value as ArrayBufferLike);
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return { [BYTES_TAG]: btoa(binary) };
}

function fromWire(_key: string, value: unknown): unknown {
  if (typeof value !== 'object' || value === null || !(BYTES_TAG in value)) return value;
  const encoded = (value as Record<string, unknown>)[BYTES_TAG];
  return typeof encoded === 'string' ? Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0)) : value;
}

function roundTrip(value: unknown): unknown {
  const json = JSON.stringify(value, toWire);
  return json === undefined ? null : JSON.parse(json, fromWire);
}

// The host only ever rejects with text.
function errorText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
}

export function createFakeHost({ label = 'main' }: { label?: string } = {}): FakeHost {
  const listeners = new Map<string, Set<(e: HostEvent) => void>>();
  const calls: FakeCall[] = [];

  const deliver = (event: string, payload: unknown): void => {
    // A snapshot, so handlers that unlisten while being called do not disturb the loop.
    for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload: roundTrip(payload) });
  };

  const handlers = new Map<string, unknown>([
    ['event.listen', null],
    ['event.unlisten', null],
    // The host broadcasts to every view, the sender included.
    [
      'event.emit',
      (args: Record<string, unknown>) => {
        deliver(String(args.event), args.payload);
        return null;
      },
    ],
  ]);

  return {
    label,
    calls,
    handle: (command, reply) => void handlers.set(command, reply),
    emitFromBackend: deliver,
    invoke(command, args = {}) {
      const decoded = roundTrip(args) as Record<string, unknown>;
      calls.push({ command, args: decoded });
      const reply = async (): Promise<unknown> => {
        if (!handlers.has(command)) throw `Command ${command} not found`;
        const scripted = handlers.get(command);
        return roundTrip(typeof scripted === 'function' ? await (scripted as FakeHandler)(decoded) : scripted);
      };
      // Replies come later, as they do across the process boundary.
      return Promise.resolve()
        .then(reply)
        .catch((error: unknown) => Promise.reject(errorText(error)));
    },
    addListener(event, handler) {
      // Wrapped, so adding one function twice gives two independent registrations.
      const entry = (e: HostEvent) => handler(e);
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      set.add(entry);
      return () => void set.delete(entry);
    },
  };
}
