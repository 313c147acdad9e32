// Pictures for the Word package: each named picture of the book, typed by its extension, read from
// the project and narrowed to a width Word needs.
import { pictureNames, type Document } from '../compile';
import { extensionOf, isPlainFileName } from '../pictures/names';
import { headerSize } from '../pictures/header';
import { NARROWING_WORKERS } from '../pictures/narrowing';
import { downscalePicture, pictureBytes, pictureMimeType, sizeOfPicture } from '../pictures/store';
import type { WordPicture } from './word';

/** Wider than a page of text needs at 300 pixels to the inch, so nothing visible is lost. */
export const WORD_PICTURE_MAX_WIDTH = 1950;

export function wordPictureType(name: string): WordPicture['type'] | undefined {
  const ext = extensionOf(name).toLowerCase();
  if (ext === 'png' || ext === 'gif' || ext === 'bmp') return ext;
  if (ext === 'jpg' || ext === 'jpeg') return 'jpg';
  return undefined;
}

/** The type the bytes themselves show; a narrowed GIF or BMP comes back as PNG. */
export function sniffedType(bytes: Uint8Array): WordPicture['type'] | undefined {
  const starts = (...sig: number[]) => sig.every((b, i) => bytes[i] === b);
  if (starts(0x89, 0x50, 0x4e, 0x47)) return 'png';
  if (starts(0xff, 0xd8, 0xff)) return 'jpg';
  if (starts(0x47, 0x49, 0x46, 0x38)) return 'gif';
  if (starts(0x42, 0x4d)) return 'bmp';
  return undefined;
}

export interface PictureSource {
  bytes(name: string): Promise<Uint8Array | undefined>;
  /** The size of the picture of that name, whose bytes these are. */
  size(name: string, bytes: Uint8Array): Promise<{ width: number; height: number } | undefined>;
  narrow(bytes: Uint8Array, mime: string, maxWidth: number): Promise<Uint8Array>;
}

export const projectPictures = (projectId: string, folder: string | null): PictureSource => ({
  bytes: (name) => pictureBytes(projectId, folder, name),
  size: (name, bytes) => sizeOfPicture(bytes, pictureMimeType(name)),
  narrow: downscalePicture,
});

/**
 * The bytes narrowed to `maxWidth`, or as they are when `size` (or else their header) shows they fit:
 * narrowing keeps such a picture unchanged, and asking for it would decode it for nothing.
 */
export async function narrowedToFit(
  narrow: PictureSource['narrow'],
  bytes: Uint8Array,
  mime: string,
  maxWidth: number,
  size = headerSize(bytes),
): Promise<Uint8Array> {
  if (size && size.width <= maxWidth) return bytes;
  return narrow(bytes, mime, maxWidth);
}

/** Pictures read and narrowed at once: two for each narrowing worker, so the next is read while one narrows and no worker waits. */
const PICTURES_AT_ONCE = NARROWING_WORKERS * 2;

/**
 * `prepare` over the names, a few at a time, into a map in the names' order (the order the package
 * lists them in); a name that gives undefined is left out.
 */
export async function preparedInOrder<T>(names: string[], prepare: (name: string) => Promise<T | undefined>): Promise<Map<string, T>> {
  const results: (T | undefined)[] = new Array(names.length);
  let next = 0;
  const lane = async () => {
    while (next < names.length) {
      const at = next++;
      results[at] = await prepare(names[at]!);
    }
  };
  await Promise.all(Array.from({ length: Math.min(PICTURES_AT_ONCE, names.length) }, lane));
  const out = new Map<string, T>();
  names.forEach((name, i) => {
    const r = results[i];
    if (r !== undefined) out.set(name, r);
  });
  return out;
}

/** A picture that cannot be typed, read or measured is left out; the book shows its alt text. */
export async function prepareWordPictures(document: Document, source: PictureSource): Promise<Map<string, WordPicture>> {
  return preparedInOrder([...pictureNames(document)], async (name) => {
    const type = wordPictureType(name);
    if (!type) return undefined;
    try {
      const bytes = await source.bytes(name);
      const size = bytes && (await source.size(name, bytes));
      if (!bytes || !size || size.width <= 0 || size.height <= 0) return undefined;
      const narrowed = await narrowedToFit(source.narrow, bytes, pictureMimeType(name), WORD_PICTURE_MAX_WIDTH, size);
      return { bytes: narrowed, type: narrowed === bytes ? type : (sniffedType(narrowed) ?? type), ratio: size.width / size.height };
    } catch (e) {
      console.warn(`Could not prepare picture ${name}:`, e);
      return undefined;
    }
  });
}

/**
 * The pictures a Markdown file links to as images/<name>: the narrowed pictures the Word export
 * prepares, or the stored bytes where narrowing would change the picture's type or Word takes none.
 * A picture that cannot be read is left out; its link then leads nowhere, as before.
 */
export async function markdownPictures(document: Document, source: PictureSource): Promise<Map<string, Uint8Array>> {
  const prepared = await prepareWordPictures(document, source);
  const out = new Map<string, Uint8Array>();
  for (const name of pictureNames(document)) {
    if (!isPlainFileName(name)) continue;
    const word = prepared.get(name);
    if (word && word.type === wordPictureType(name)) {
      out.set(name, word.bytes);
      continue;
    }
    try {
      const bytes = await source.bytes(name);
      if (bytes) out.set(name, bytes);
    } catch (e) {
      console.warn(`Could not read picture ${name}:`, e);
    }
  }
  return out;
}
