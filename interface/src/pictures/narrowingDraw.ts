// Narrowing one picture: the same code in a worker and on the page, so a picture narrowed on the
// page looks as one narrowed in a worker does.
import { displayBlob } from './svgSafety';

export interface NarrowJob {
  bytes: Uint8Array;
  mime: string;
  maxWidth: number;
  quality: number;
}

/** The narrowed bytes, 'kept' when the picture is narrow enough already, or undefined where this cannot run. */
export type NarrowReply = Uint8Array | 'kept' | undefined;

interface Surface {
  context: OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;
  encode(type: string, quality: number): Promise<Blob | null>;
}

/** A canvas to draw on: off screen where there is one (always in a worker), else an element of the page. */
function surface(width: number, height: number): Surface | undefined {
  if (typeof OffscreenCanvas !== 'undefined') {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d');
    return context ? { context, encode: (type, quality) => canvas.convertToBlob({ type, quality }) } : undefined;
  }
  if (typeof document === 'undefined') return undefined;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  return context ? { context, encode: (type, quality) => new Promise((resolve) => canvas.toBlob(resolve, type, quality)) } : undefined;
}

export async function narrow({ bytes, mime, maxWidth, quality }: NarrowJob): Promise<NarrowReply> {
  if (typeof createImageBitmap === 'undefined') return undefined;
  const blob = displayBlob(bytes, mime);
  if (!blob) return undefined;
  const whole = await createImageBitmap(blob);
  try {
    const { width: w, height: h } = whole;
    if (w <= 0 || maxWidth <= 0 || w <= maxWidth) return 'kept';
    const width = Math.floor(maxWidth);
    const height = Math.max(1, Math.round((maxWidth / w) * h));
    const drawn = surface(width, height);
    if (!drawn) return undefined;
    // The browsers' default smoothing is tuned for speed and leaves a narrowed photograph grainy.
    drawn.context.imageSmoothingEnabled = true;
    drawn.context.imageSmoothingQuality = 'high';
    drawn.context.drawImage(whole, 0, 0, width, height);
    const type = mime === 'image/jpeg' ? 'image/jpeg' : 'image/png';
    const out = await drawn.encode(type, quality);
    return out && out.size > 0 && out.type === type ? new Uint8Array(await out.arrayBuffer()) : 'kept';
  } finally {
    whole.close();
  }
}
