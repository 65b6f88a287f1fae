import { useEffect, useRef, type RefObject } from 'react';
import type { EarlyPointerInput, HeldInput, HeldPointer } from './earlyPointerInput.ts';
import type { GestureEngine } from './gestureEngine.ts';
import type { SelectionMode } from './selectionMode.ts';

/** Where the held input goes, as of the render that takes it. */
export interface HeldInputTarget {
  mode: SelectionMode;
  isSelectionPress(pointer: HeldPointer): boolean;
  cancel(): void;
  pressScrollTarget(pointer: HeldPointer): void;
  engine: Pick<GestureEngine, 'press' | 'move' | 'release'>;
}

/** Plays what the user did before the page was ready into the page, as the live events would have. */
export async function replayHeldInput(held: HeldInput, target: HeldInputTarget): Promise<void> {
  if (held.cancel) {
    target.cancel();
    return;
  }
  if (held.press === null || !target.isSelectionPress(held.press)) return;
  if (target.mode === 'scrolling') {
    target.pressScrollTarget(held.press);
    return;
  }
  await target.engine.press(held.press);
  if (held.lastMove) target.engine.move(held.lastMove);
  if (held.release) await target.engine.release(held.release);
}

/**
 * Takes the input held before the page was ready once the page knows its place and mode, and
 * only then lets `takesLiveInput` open to the live events.
 */
export function useEarlyInputReplay(
  earlyInput: EarlyPointerInput | undefined,
  isReady: boolean,
  modeKnown: boolean,
  takesLiveInput: RefObject<boolean>,
  target: HeldInputTarget,
): void {
  const latestTarget = useRef(target);
  latestTarget.current = target;
  useEffect(() => {
    if (!earlyInput || !isReady || !modeKnown || takesLiveInput.current) return;
    takesLiveInput.current = true;
    const held = earlyInput.take();
    if (held) void replayHeldInput(held, latestTarget.current);
  }, [earlyInput, isReady, modeKnown]);
}
