/** The scale that shrinks a row of `needed` width into `available`, never enlarging; small changes keep the old one. */
export function nextRowScale(current: number, available: number, needed: number): number {
  if (available <= 0 || needed <= 0) return 1;
  const target = Math.min(1, available / needed);
  return Math.abs(target - current) > 0.01 ? target : current;
}
