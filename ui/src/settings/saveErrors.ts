// The save command writes the file first and then brings the login entry in line; these are the
// texts of that second step, so the settings on disk are already the new ones when they arrive.
const launchAtLoginErrorPrefixes = [
  'Failed to read launch-at-login state: ',
  'Failed to enable launch at login: ',
  'Failed to disable launch at login: ',
];

/** Whether a rejected save failed only at the launch-at-login step, after the file was written. */
export function isLaunchAtLoginError(error: unknown): error is string {
  return typeof error === 'string' && launchAtLoginErrorPrefixes.some((prefix) => error.startsWith(prefix));
}
