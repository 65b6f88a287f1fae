const two = (n: number) => String(n).padStart(2, '0');

/** "tarnscreenshot_" and the local date and time of the instant, e.g. tarnscreenshot_2026-03-07_09-05-02. */
export function captureFileStem(timestamp: number): string {
  const d = new Date(timestamp);
  const date = `${String(d.getFullYear()).padStart(4, '0')}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
  const time = `${two(d.getHours())}-${two(d.getMinutes())}-${two(d.getSeconds())}`;
  return `tarnscreenshot_${date}_${time}`;
}
