/** The web view's local-storage key of the saved colours. */
export const SAVED_COLORS_KEY = 'tarn-screenshot-color-presets';
export const MAX_SAVED_COLORS = 10;

export function ensureHashPrefix(color: string): string {
  return color.startsWith('#') ? color : `#${color}`;
}

/** The stored list in its clean form: strings only, each with "#" and in lower case, at most 10. */
export function parseSavedColors(stored: string | null): string[] {
  if (stored === null || stored === '') return [];
  const value: unknown = JSON.parse(stored);
  if (!Array.isArray(value)) return [];
  return value
    .filter((entry): entry is string => typeof entry === 'string')
    .map((entry) => ensureHashPrefix(entry).toLowerCase())
    .slice(0, MAX_SAVED_COLORS);
}

/** Reads the saved colours; what cannot be read counts as none. */
export function loadSavedColors(storage: Pick<Storage, 'getItem'> | undefined = globalThis.localStorage): string[] {
  try {
    if (!storage) throw new Error('local storage is not available');
    return parseSavedColors(storage.getItem(SAVED_COLORS_KEY));
  } catch (error) {
    console.warn('Failed to load saved color presets:', error);
    return [];
  }
}

/** Writes the whole list; a failure is only logged, the list on screen stays. */
export function persistSavedColors(colors: readonly string[], storage: Pick<Storage, 'setItem'> | undefined = globalThis.localStorage): void {
  try {
    if (!storage) throw new Error('local storage is not available');
    storage.setItem(SAVED_COLORS_KEY, JSON.stringify(colors));
  } catch (error) {
    console.warn('Failed to persist color presets:', error);
  }
}

/** The colour, in lower case, put in front; the oldest entry drops out past 10. Unchanged when saved already. */
export function addSavedColor(colors: readonly string[], color: string): readonly string[] {
  const entry = ensureHashPrefix(color).toLowerCase();
  if (colors.includes(entry)) return colors;
  return [entry, ...colors].slice(0, MAX_SAVED_COLORS);
}

export function removeSavedColor(colors: readonly string[], color: string): string[] {
  return colors.filter((entry) => entry !== color);
}

/** The dragged entry taken out and put in at the index the target had: after it forward, before it backward. */
export function moveSavedColor(colors: readonly string[], dragged: string, target: string): readonly string[] {
  const from = colors.indexOf(dragged);
  const to = colors.indexOf(target);
  if (from < 0 || to < 0 || from === to) return colors;
  const next = [...colors];
  next.splice(from, 1);
  next.splice(to, 0, dragged);
  return next;
}
