// The "Export epub" button's work: compile, gather fonts and pictures, package, and offer the file.
// Runs only when asked, never while the writer types.
import { pictureNames, type Document } from '../compile';
import { saveExport } from './save';
import { narrowedToFit, preparedInOrder, projectPictures, sniffedType, type PictureSource } from './pictures';
import { pictureMimeType } from '../pictures/store';
import { type EpubCover, type EpubPicture } from '../ebook/epub';
import { packInWorker } from './packing';
import type { PackJob } from './packWorker';
import { fontFaceFiles, type BookStyle } from '../ebook/style';

/** Wide enough for any reading screen at full width. */
export const EPUB_PICTURE_MAX_WIDTH = 1600;

/** The type the bytes show; a narrowed picture may come back in another format than its name says. */
const epubMimeTypes = { png: 'image/png', jpg: 'image/jpeg', gif: 'image/gif' } as const;

// Readers take PNG, JPEG and GIF; a BMP is not a picture an EPUB may hold.
export function sniffPictureType(bytes: Uint8Array): string | undefined {
  const type = sniffedType(bytes);
  return type && type !== 'bmp' ? epubMimeTypes[type] : undefined;
}

/** The look's faces from the interface's own /fonts/ folder; a face that fails to arrive is left out. */
export async function fetchEbookFonts(style: BookStyle, base = '/fonts/'): Promise<Map<string, Uint8Array>> {
  const faces = new Map<string, Uint8Array>();
  await Promise.all(
    fontFaceFiles(style).map(async (file) => {
      try {
        const response = await fetch(`${base}${file}`);
        if (!response.ok) return;
        const bytes = new Uint8Array(await response.arrayBuffer());
        // wOF2: anything else (an error page served with 200) is not a face.
        if (bytes.length > 4 && bytes[0] === 0x77 && bytes[1] === 0x4f && bytes[2] === 0x46 && bytes[3] === 0x32) faces.set(file, bytes);
      } catch {
        // Readers fall back along the font stack.
      }
    }),
  );
  return faces;
}

export type PictureReader = Pick<PictureSource, 'bytes' | 'narrow'>;

export const projectPictureReader: (projectId: string, folder: string | null) => PictureReader = projectPictures;

/** The book's pictures, narrowed and typed by their bytes; one that cannot be read is left out. */
export async function gatherEpubPictures(document: Document, reader: PictureReader): Promise<Map<string, EpubPicture>> {
  return preparedInOrder([...pictureNames(document)], async (name) => {
    try {
      const bytes = await reader.bytes(name);
      if (!bytes) return undefined;
      const narrowed = await narrowedToFit(reader.narrow, bytes, pictureMimeType(name), EPUB_PICTURE_MAX_WIDTH);
      const type = sniffPictureType(narrowed);
      return type ? { bytes: narrowed, type } : undefined;
    } catch (e) {
      console.warn(`Could not prepare picture ${name}:`, e);
      return undefined;
    }
  });
}

export async function readCover(name: string | undefined, reader: PictureReader): Promise<EpubCover | undefined> {
  if (!name) return undefined;
  try {
    const bytes = await reader.bytes(name);
    const type = bytes ? sniffPictureType(bytes) : undefined;
    return bytes && type ? { name, bytes, type } : undefined;
  } catch {
    return undefined;
  }
}

export interface EpubJob {
  document: Document;
  style: BookStyle;
  projectId: string | null;
  folder: string | null;
  coverImage?: string;
  /** Told what the export is doing, for a long one. */
  onProgress?: (stage: string) => void;
}

/** Gives the notice to show: where the file went, or "Exported." when no path came back. */
export async function exportEpub(job: EpubJob): Promise<string> {
  const reader = job.projectId ? projectPictureReader(job.projectId, job.folder) : null;
  job.onProgress?.('Reading pictures…');
  const gathered = Promise.all([
    fetchEbookFonts(job.style),
    reader ? gatherEpubPictures(job.document, reader) : Promise.resolve(new Map<string, EpubPicture>()),
    reader ? readCover(job.coverImage, reader) : Promise.resolve(undefined),
  ]);
  const bytes = await packInWorker(
    gathered.then(([faces, pictures, cover]): PackJob => {
      job.onProgress?.('Packaging…');
      return { type: 'epub', document: job.document, style: job.style, faces: [...faces], cover, pictures: [...pictures], options: {} };
    }),
  );
  const path = await saveExport(job.document.title, 'epub', bytes);
  return path ? `Exported to ${path}` : 'Exported.';
}
