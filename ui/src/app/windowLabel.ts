/** "overlay" and "overlay-N" are the selection overlay windows; every other label is the main page. */
export function isOverlayLabel(label: string): boolean {
  return label === 'overlay' || label.startsWith('overlay-');
}
