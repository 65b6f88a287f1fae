import { invoke } from './core.ts';
import { Image } from './image.ts';

export async function writeText(text: string): Promise<void> {
  await invoke('clipboard.write_text', { text });
}

/** Takes an image the back end already holds, or PNG bytes. */
export async function writeImage(image: Image | Uint8Array): Promise<void> {
  await invoke('clipboard.write_image', image instanceof Image ? { image: image.rid } : { bytes: image });
}
