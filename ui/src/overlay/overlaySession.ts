let sessionId: number | null = null;

/**
 * Keeps the number of the selection session this overlay's page belongs to, from any answer or
 * event of the back end that names it; others are left alone.
 */
export function rememberOverlaySession(payload: unknown): void {
  const id = (typeof payload === 'object' && payload !== null ? payload : {}) as { sessionId?: unknown };
  if (typeof id.sessionId === 'number' && Number.isSafeInteger(id.sessionId) && id.sessionId >= 0) sessionId = id.sessionId;
}

/**
 * What a close names, so that one arriving late ends only its own session and never the next,
 * which the user may have started right after an Escape. Empty while the number is not known.
 */
export function overlaySessionArgs(): { sessionId?: number } {
  return sessionId === null ? {} : { sessionId };
}
