// Pictures narrowed this session, kept by what went in: narrowing a photograph costs a tenth of a
// second or more of decoding and encoding, and a writer exports the same book again and again. The
// same bytes, type and width always narrow to the same result, so a kept one is the one narrowing
// would make.

/** Enough for a few books' worth of narrowed photographs. */
const KEPT_BYTES = 64 * 2 ** 20;

const kept = new Map<string, Uint8Array>();
let keptBytes = 0;

async function keyOf(bytes: Uint8Array, mime: string, maxWidth: number): Promise<string | undefined> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return undefined;
  try {
    const digest = new Uint8Array(await subtle.digest('SHA-256', bytes as Uint8Array<ArrayBuffer>));
    return `${mime} ${maxWidth} ${Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')}`;
  } catch {
    return undefined;
  }
}

/**
 * What `narrow` gives for these bytes, from the kept ones when they were narrowed before. Each caller
 * gets its own copy: exports hand their pictures' memory to a worker, which empties the copy they had.
 */
export async function narrowedOnce(bytes: Uint8Array, mime: string, maxWidth: number, narrow: () => Promise<Uint8Array>): Promise<Uint8Array> {
  const key = await keyOf(bytes, mime, maxWidth);
  const found = key === undefined ? undefined : kept.get(key);
  if (key !== undefined && found) {
    // The newest use goes last, so the oldest is let go first.
    kept.delete(key);
    kept.set(key, found);
    return found.slice();
  }
  const narrowed = await narrow();
  // Bytes that came back as they went in (a picture that fits, or one that cannot be decoded) cost nothing to give again.
  if (key === undefined || narrowed === bytes || narrowed.length > KEPT_BYTES) return narrowed;
  kept.set(key, narrowed.slice());
  keptBytes += narrowed.length;
  for (const [oldest, value] of kept) {
    if (keptBytes <= KEPT_BYTES) break;
    kept.delete(oldest);
    keptBytes -= value.length;
  }
  return narrowed;
}
