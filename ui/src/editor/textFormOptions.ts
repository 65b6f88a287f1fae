export interface TextFormOption<T> {
  value: T;
  label: string;
}

const familyValues = [
  'Inter, sans-serif',
  'Arial, sans-serif',
  '"Helvetica Neue", Arial, sans-serif',
  '"SF Pro Text", -apple-system, BlinkMacSystemFont, sans-serif',
  '"Times New Roman", serif',
  'Georgia, serif',
  '"Courier New", monospace',
];

/** A family's label: its text up to the first comma, without double quotes. */
export function fontFamilyLabel(value: string): string {
  return (value.split(',')[0] ?? value).replaceAll('"', '').trim();
}

export const fontFamilyOptions: readonly TextFormOption<string>[] = familyValues.map((value) => ({ value, label: fontFamilyLabel(value) }));

export const fontSizeOptions: readonly TextFormOption<number>[] = [12, 14, 16, 18, 20, 24, 28, 32, 40].map((value) => ({
  value,
  label: `${value}px`,
}));

export const lineHeightOptions: readonly TextFormOption<number>[] = [1, 1.1, 1.2, 1.3, 1.5, 1.8, 2].map((value) => ({
  value,
  label: `${value.toFixed(1)} LH`,
}));

/** The form's place: its corner at the screen position, kept inside the window as far as it goes. */
export function textFormPlacement(position: { x: number; y: number }, windowSize: { width: number; height: number }) {
  return {
    left: Math.min(Math.max(12, position.x), Math.max(12, windowSize.width - 540)),
    top: Math.min(Math.max(12, position.y), Math.max(12, windowSize.height - 280)),
    width: Math.min(520, windowSize.width - 24),
  };
}
