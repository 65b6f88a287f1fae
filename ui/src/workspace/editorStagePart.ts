import { lazyPart } from '../shared/lazyPart.ts';

/** The editor's canvas stage with the canvas library behind it, kept out of the main page's first paint. */
export const editorStage = lazyPart(() => import('./EditorStage.tsx'), (module) => module.EditorStage);
