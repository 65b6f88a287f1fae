// Where the library lives, relative to the application's local data folder.

export const IMAGES_DIR = 'library/images';
export const MANIFEST_PATH = 'library/manifest.json';

const SAFE_ID = /^[A-Za-z0-9_-]+$/;

/** Ids become file names, so only these characters may reach a path. */
export function isSafeScreenshotId(id: unknown): id is string {
  return typeof id === 'string' && SAFE_ID.test(id);
}

/** The library picture of a screenshot; only ever built from a checked id. */
export function imageRelativePath(id: string): string {
  if (!isSafeScreenshotId(id)) throw new Error(`Unsafe screenshot id: ${JSON.stringify(id)}`);
  return `${IMAGES_DIR}/${id}.png`;
}

/** Where a manifest that could not be read is kept, beside the new one. */
export function setAsideManifestPath(timestamp: number): string {
  return `library/manifest.corrupt-${timestamp}.json`;
}

/** Whether a path names a file in the back end's temporary captures folder. */
export function isTempCapturePath(path: string): boolean {
  return /\/tarn-screenshot-captures\/[^/]+$/.test(path);
}

/** Where the back end keeps each capture until the manifest holds its entry. */
export const INTAKE_DIR = 'library/intake';

/** An intake capture's record ("{id}.json") and picture ("{id}.png"). */
export function intakeRecordPath(id: string): string {
  if (!isSafeScreenshotId(id)) throw new Error(`Unsafe screenshot id: ${JSON.stringify(id)}`);
  return `${INTAKE_DIR}/${id}.json`;
}
export function intakePicturePath(id: string): string {
  if (!isSafeScreenshotId(id)) throw new Error(`Unsafe screenshot id: ${JSON.stringify(id)}`);
  return `${INTAKE_DIR}/${id}.png`;
}
