/**
 * The close that answers a cancelled selection names the session the cancel came from, so that a
 * late one leaves the next session alone; none when the cancel did not say.
 */
export function cancelledSessionArgs(payload: unknown): { sessionId?: number } {
  const { sessionId } = (typeof payload === 'object' && payload !== null ? payload : {}) as { sessionId?: unknown };
  return typeof sessionId === 'number' && Number.isSafeInteger(sessionId) && sessionId >= 0 ? { sessionId } : {};
}
