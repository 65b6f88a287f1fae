// The back end keeps each capture in the library's intake before the clipboard or a page sees it:
// its picture and this record of its library entry. The record comes with the capture's payload,
// and is read from the intake after a start or a lost page.

import type { Annotation } from './annotation/types.ts';
import { screenshotName, scrollingName } from './captureData.ts';

/** The fields of a capture's library entry that the back end knows when it takes it. */
export interface IntakeRecord {
  id: string;
  name: string;
  timestamp: number;
  width: number;
  height: number;
  captureMode?: string;
  capturePlatform?: string;
  annotations: Annotation[];
}

const SAFE_ID = /^[A-Za-z0-9_-]+$/;
const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;
const isSize = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

const nameOf = (captureMode: string | undefined, windowTitle: unknown, at: Date): string =>
  captureMode === 'scrolling' && typeof windowTitle === 'string' ? scrollingName(windowTitle, at) : screenshotName(at);

/**
 * The record, or undefined when it is none: its id must be safe to name a file by and its time
 * and size usable. Without a name it is named as every capture is, from its time, and a scrolling
 * capture by its window's title too.
 */
export function readIntakeRecord(raw: unknown): IntakeRecord | undefined {
  if (!isRecord(raw) || typeof raw.id !== 'string' || !SAFE_ID.test(raw.id)) return undefined;
  const { timestamp, width, height } = raw;
  if (typeof timestamp !== 'number' || !Number.isFinite(timestamp) || !isSize(width) || !isSize(height)) return undefined;
  const captureMode = typeof raw.captureMode === 'string' ? raw.captureMode : undefined;
  const capturePlatform = typeof raw.capturePlatform === 'string' ? raw.capturePlatform : undefined;
  return {
    id: raw.id,
    name: typeof raw.name === 'string' ? raw.name : nameOf(captureMode, raw.windowTitle, new Date(timestamp)),
    timestamp,
    width,
    height,
    ...(captureMode !== undefined && { captureMode }),
    ...(capturePlatform !== undefined && { capturePlatform }),
    annotations: Array.isArray(raw.annotations) ? (raw.annotations.filter(isRecord) as unknown as Annotation[]) : [],
  };
}
