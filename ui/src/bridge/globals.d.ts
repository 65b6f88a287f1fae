import type { Host } from './core.ts';

// Injected by the native host at document start; absent in a plain browser.
export interface TarnHostInfo {
  readonly label: string;
}

declare global {
  interface Window {
    // The host always injects a full Host; pages under test may be given just the label.
    __TARN__?: Host | TarnHostInfo;
  }
}
