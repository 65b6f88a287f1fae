import { isCaptureMode, type CaptureMode } from '../settings/captureMode.ts';

/** The capture mode a result's source word gives its screenshot; none for other words. */
export function captureModeFromSource(source: string): CaptureMode | undefined {
  if (isCaptureMode(source)) return source;
  if (source === 'native-selector' || source === 'region-window') return 'region';
  return undefined;
}
