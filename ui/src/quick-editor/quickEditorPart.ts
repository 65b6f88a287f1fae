import { lazyPart } from '../app/lazyPart.ts';

/** The quick editor with the canvas library behind it, kept out of the overlay's first paint. */
export const quickEditor = lazyPart(() => import('./QuickAnnotateEditor.tsx'), (module) => module.QuickAnnotateEditor);
