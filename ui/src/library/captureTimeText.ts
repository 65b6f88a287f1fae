/** A library card's capture time, e.g. "Mar 7, 9:05 AM"; the locale's full text if that form fails. */
export function captureTimeText(timestamp: number): string {
  const date = new Date(timestamp);
  try {
    return date.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
  } catch {
    return date.toLocaleString();
  }
}

/** "region" shows as "Region", "scrolling capture" as "Scrolling Capture". */
export function titleCase(text: string): string {
  return text.replace(/\b\w/g, (letter) => letter.toUpperCase());
}
