import type { SelectionMode } from './selectionMode.ts';

export const SCROLLING_INSTRUCTION = 'Click on any app to start scrolling capture - ESC to cancel';
export const ELEMENT_INSTRUCTION = 'Click to select element or drag to select region - drag handles to resize - ESC to cancel';
export const WINDOW_INSTRUCTION = 'Click to snap window or drag to select region - drag handles to resize - ESC to cancel';

export function instructionFor(mode: SelectionMode, elementDetection: boolean): string {
  if (mode === 'scrolling') return SCROLLING_INSTRUCTION;
  return elementDetection ? ELEMENT_INSTRUCTION : WINDOW_INSTRUCTION;
}
