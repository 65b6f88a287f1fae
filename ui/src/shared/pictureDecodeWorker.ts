// Decodes pictures away from the page's thread: the web view decodes a bitmap on the thread that
// asks for it, and a page busy decoding a large picture handles no click until it is done.

interface DecodeRequest {
  id: number;
  blob: Blob;
  size?: { resizeWidth: number; resizeHeight: number };
}

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<DecodeRequest>) => void) | null;
  postMessage(message: unknown, transfer?: Transferable[]): void;
};

scope.onmessage = ({ data: { id, blob, size } }) => {
  // Said once, so the page decodes on its own thread from then on.
  if (typeof createImageBitmap !== 'function') {
    scope.postMessage({ id, unsupported: true });
    return;
  }
  const decode = size ? createImageBitmap(blob, { ...size, resizeQuality: 'medium' }) : createImageBitmap(blob);
  decode.then(
    (bitmap) => scope.postMessage({ id, bitmap }, [bitmap]),
    () => scope.postMessage({ id }),
  );
};
