// Narrowing a picture off the page's thread: decoding, scaling and encoding a large photograph on the
// page would hold the window for a second or more.
export interface NarrowJob {
  bytes: Uint8Array;
  mime: string;
  maxWidth: number;
  quality: number;
}

/** The narrowed bytes, 'kept' when the picture is narrow enough already, or undefined where this cannot run. */
export type NarrowReply = Uint8Array | 'kept' | undefined;

export async function narrow({ bytes, mime, maxWidth, quality }: NarrowJob): Promise<NarrowReply> {
  if (typeof createImageBitmap === 'undefined' || typeof OffscreenCanvas === 'undefined') return undefined;
  const blob = new Blob([bytes as BlobPart], { type: mime });
  const whole = await createImageBitmap(blob);
  const { width: w, height: h } = whole;
  if (w <= 0 || maxWidth <= 0 || w <= maxWidth) {
    whole.close();
    return 'kept';
  }
  const width = Math.floor(maxWidth);
  const height = Math.max(1, Math.round((maxWidth / w) * h));
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  if (!context) return (whole.close(), undefined);
  context.imageSmoothingQuality = 'high';
  context.drawImage(whole, 0, 0, width, height);
  whole.close();
  const type = mime === 'image/jpeg' ? 'image/jpeg' : 'image/png';
  const out = await canvas.convertToBlob({ type, quality });
  return out.size > 0 && out.type === type ? new Uint8Array(await out.arrayBuffer()) : 'kept';
}

const scope = globalThis as unknown as { WorkerGlobalScope?: unknown; onmessage: unknown; postMessage: (m: NarrowReply, transfer?: Transferable[]) => void };
if (typeof scope.WorkerGlobalScope !== 'undefined') {
  scope.onmessage = async (e: MessageEvent<NarrowJob>) => {
    let reply: NarrowReply;
    try {
      reply = await narrow(e.data);
    } catch {
      reply = undefined;
    }
    scope.postMessage(reply, reply instanceof Uint8Array ? [reply.buffer as ArrayBuffer] : []);
  };
}
