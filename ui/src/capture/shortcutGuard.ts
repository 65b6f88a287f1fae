/** Repeats of one mode's hotkey within this time are ignored (a held or bouncing key). */
export const SHORTCUT_REPEAT_MS = 600;

/** Remembers, per capture mode, when its hotkey was last accepted. */
export function createShortcutGuard(): { accept(mode: string, now: number): boolean } {
  const accepted = new Map<string, number>();
  return {
    accept(mode, now) {
      const last = accepted.get(mode);
      if (last !== undefined && now - last < SHORTCUT_REPEAT_MS) return false;
      accepted.set(mode, now);
      return true;
    },
  };
}
