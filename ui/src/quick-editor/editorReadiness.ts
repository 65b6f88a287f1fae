import type { HandedAnswer } from './handedPart.ts';

export interface EditorReadiness {
  /** Not ready yet, but a picture is on its way: copy and save wait for it. */
  pixelsComing: boolean;
  /** The buttons and keys take copy and save: the picture is in, or on its way. */
  looksReady: boolean;
}

/**
 * Whether the quick editor takes copy and save yet. Pixels are on their way while the overlay's
 * part is asked for, and also while the whole frozen picture is read because that part did not
 * come or does not cover the region: a menu or button that went dead in between would drop
 * the user's click or key, and its focus with it.
 */
export function editorReadiness(isReady: boolean, handedPart: HandedAnswer | undefined, pictureLoading: boolean): EditorReadiness {
  const pixelsComing = !isReady && (handedPart === 'asking' || pictureLoading);
  return { pixelsComing, looksReady: isReady || pixelsComing };
}
