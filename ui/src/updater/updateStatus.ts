export type UpdatePhase = 'checking' | 'available' | 'installing' | 'success' | 'current' | 'error';

/** What the banner shows; null hides it. */
export interface UpdateStatus {
  phase: UpdatePhase;
  /** The update's version (available, installing) or the installed one (success). */
  version?: string;
  /** Whole percent 0 … 100 while installing, once the download size is known. */
  progress?: number;
  /** Second line under "available" after a failed install. */
  error?: string;
}

export const INSTALL_FAILED_TEXT = 'The update could not be installed. Please try again.';
