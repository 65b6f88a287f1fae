import { BaseDirectory } from '../bridge/index.ts';

/** The library's files are named relative to the application's local data folder. */
export const local = { baseDir: BaseDirectory.AppLocalData };
