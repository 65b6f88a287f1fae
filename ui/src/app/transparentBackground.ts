/** Lets a window's own transparency show through (the overlays draw over the frozen screen). */
export function makeBackgroundTransparent(): void {
  document.documentElement.style.backgroundColor = 'transparent';
  document.body.style.backgroundColor = 'transparent';
}
