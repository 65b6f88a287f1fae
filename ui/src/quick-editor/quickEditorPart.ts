import { memo } from 'react';
import { lazyPart } from '../shared/lazyPart.ts';

/**
 * The quick editor with the canvas library behind it, kept out of the overlay's first paint.
 * Memoised: while it stands by, the drag's many renders of the page pass it by.
 */
export const quickEditor = lazyPart(() => import('./QuickAnnotateEditor.tsx'), (module) => memo(module.QuickAnnotateEditor));
