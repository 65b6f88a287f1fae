import { invoke } from '../bridge/index.ts';
import type { ImageFormat } from '../settings/appSettings.ts';

// The back end takes whole percents; a stored 55.5 or 250 must not make the encode fail.
const wholePercent = (quality: number) => Math.round(Math.min(100, Math.max(1, Number.isFinite(quality) ? quality : 100)));

// By tag, not instanceof: the bridge's bytes may come from another realm.
const isBytes = (value: unknown): value is Uint8Array => Object.prototype.toString.call(value) === '[object Uint8Array]';

/**
 * The picture re-encoded in `format` at the settings' quality by the back end's codecs, for when
 * the web view's canvas cannot encode it (it has no WebP encoder). The bytes come back in the
 * answer; nothing is written anywhere.
 */
export async function encodeWithBackEnd(png: Uint8Array, format: ImageFormat, qualityPercent: number): Promise<Uint8Array> {
  const encoded = await invoke<unknown>('encode_export_image', { bytes: png, format, quality: wholePercent(qualityPercent) });
  if (!isBytes(encoded) || encoded.length === 0) throw new Error(`The ${format.toUpperCase()} encoder answered no picture`);
  return encoded;
}
