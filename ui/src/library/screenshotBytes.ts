import { readFile } from '../bridge/index.ts';
import type { Screenshot } from '../shared/screenshot.ts';
import { dataUrlToBytes } from '../editor/clipboardImage.ts';

/** The PNG bytes of a screenshot as it was received: its own bytes, its file, or what its URL serves. */
export async function screenshotImageBytes(screenshot: Screenshot): Promise<Uint8Array> {
  const { originalBytes, originalFilePath, dataUrl } = screenshot;
  if (originalBytes && originalBytes.length > 0) return originalBytes;
  if (originalFilePath) {
    try {
      return await readFile(originalFilePath);
    } catch (error) {
      console.warn('Falling back to preview URL for persisted screenshot bytes:', error);
    }
  }
  if (dataUrl.startsWith('data:')) return dataUrlToBytes(dataUrl);
  const response = await fetch(dataUrl);
  if (!response.ok) throw new Error(`Unable to fetch screenshot preview: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}
