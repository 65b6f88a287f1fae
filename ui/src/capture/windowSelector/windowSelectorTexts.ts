import { PREVIEW_LIMIT } from './windowPreviews.ts';

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function headerLine(count: number, isLoadingList: boolean, isLoadingPreviews: boolean): string {
  if (isLoadingList) return 'Finding open windows...';
  const line = plural(count, 'available window', 'available windows');
  const previewing = Math.min(count, PREVIEW_LIMIT);
  return isLoadingPreviews && previewing > 0 ? `${line} · loading ${previewing} previews` : line;
}

export function footerLine(count: number): string {
  if (count > PREVIEW_LIMIT) return `Previewing the first ${PREVIEW_LIMIT} windows`;
  return plural(count, 'window ready', 'windows ready');
}
