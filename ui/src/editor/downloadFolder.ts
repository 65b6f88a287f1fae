import { downloadDir, mkdir } from '../bridge/index.ts';
import { describeError } from '../shared/describeError.ts';

/** The title of every save dialog of a screenshot. */
export const SAVE_DIALOG_TITLE = 'Save Screenshot';

/** The cause of a file failure of the host, which reads "failed to … path: … with error: {cause}". */
export const fileFailureCause = (failure: unknown): string => describeError(failure).replace(/^.* with error: /s, '');

/**
 * The user's Downloads folder, made when it is missing, as file managers and browsers do.
 * Fails in plain words when it cannot be made.
 */
export async function readyDownloadFolder(): Promise<string> {
  const folder = await downloadDir();
  try {
    await mkdir(folder, { recursive: true });
  } catch (failure) {
    throw new Error(`Could not create the Downloads folder ${folder}: ${fileFailureCause(failure)}`);
  }
  return folder;
}
