import { isCaptureMode, type CaptureMode } from './captureMode.ts';
import { formatHotkey } from './hotkeys.ts';

/** A configured shortcut that the back end's latest registration pass could not bind. */
export interface ShortcutFailure {
  mode: CaptureMode;
  /** The stored binding text. */
  shortcut: string;
  reason: 'invalid' | 'in_use' | 'other';
  /** The back end's own text, shown only when there are no plainer words for it. */
  error: string;
}

const reasons = new Set<ShortcutFailure['reason']>(['invalid', 'in_use', 'other']);

/** The answer of "get_global_shortcut_failures", keeping only well-formed entries. */
export function parseShortcutFailures(raw: unknown): ShortcutFailure[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((entry: unknown) => {
    if (typeof entry !== 'object' || entry === null) return [];
    const { mode, shortcut, reason, error } = entry as Record<string, unknown>;
    if (!isCaptureMode(mode) || typeof shortcut !== 'string') return [];
    const known = reasons.has(reason as ShortcutFailure['reason']) ? (reason as ShortcutFailure['reason']) : 'other';
    return [{ mode, shortcut, reason: known, error: typeof error === 'string' ? error : '' }];
  });
}

/** What a failed shortcut means for the user, in plain words. */
export function shortcutFailureText(failure: ShortcutFailure): string {
  const shown = formatHotkey(failure.shortcut);
  switch (failure.reason) {
    case 'in_use':
      return `${shown} does not work: another program or your desktop already uses it. Choose another combination, or free this one in your desktop's keyboard settings.`;
    case 'invalid':
      return `${shown} does not work: it is not a key combination that can be registered. Remove it and record another.`;
    default:
      return failure.error
        ? `${shown} does not work: the system refused it (${failure.error}).`
        : `${shown} does not work: the system refused it.`;
  }
}

/** The registration line for a pass that left failures, which are then marked beside each shortcut. */
export function failedRegistrationText(failures: number, noneActive: boolean): string {
  if (noneActive) return 'No shortcut could be registered. Each one is marked below with the reason.';
  return failures === 1
    ? 'One shortcut could not be registered. It is marked below with the reason.'
    : `${failures} shortcuts could not be registered. Each one is marked below with the reason.`;
}
