// The picture store: project pictures as files in the folder's `images` and as database copies, kept
// in agreement, and handed to screens and exports. In a plain browser the database copies are the
// only copies.
import { desktop, isDesktop, joinPath } from '../desktop';
import * as repo from './repository';
import { extensionOf, isGeneratedPictureName, isPictureFileName, isPlainFileName, newPictureName, pictureExtensions, pictureMimeType, pictureTypes } from './names';
import { looksPhotographic } from './photographic';
import { isLinkIn, listFolder, plainFiles, reportLinks } from '../desktop/links';
import { isOurTemporary } from '../desktop/temporaries';
import { headerSize } from './header';
import { narrowPicture } from './narrowing';
import { narrowedOnce } from './narrowedOnce';
import { displayBlob, svgBytesRefusal } from './svgSafety';

/** Pictures live in the project folder, so a project never saved to one has nowhere to keep them. */
export const NO_FOLDER_NOTICE = 'Save the project to a folder first, so there is somewhere to keep the image.';

export { isPictureFileName, pictureMimeType } from './names';
export { referencedPictures } from './references';
export { looksPhotographic } from './photographic';

export const IMPORT_QUALITY = 0.92;
export const DOWNSCALE_QUALITY = 0.9;

const SVG = 'image/svg+xml';

const IMAGES = 'images';
const imagesFolder = (folder: string) => joinPath(folder, IMAGES);

/**
 * The project's `images` folder when it may be used: not when it is a link, which may lead anywhere
 * (it is then left alone, and the writer told once). Undefined when it is a link.
 */
async function usableImagesFolder(folder: string): Promise<string | undefined> {
  if (await isLinkIn(folder, IMAGES)) {
    reportLinks(folder, [IMAGES]);
    return undefined;
  }
  return imagesFolder(folder);
}

/** The file of a picture in the folder, or none when its name may not reach a path. */
function pictureFile(folder: string, name: string): string | undefined {
  return isGeneratedPictureName(name) ? joinPath(imagesFolder(folder), name) : undefined;
}

// Pictures whose files are being written now: their temporary files are not leftovers of a write that died.
const beingWritten = new Map<string, number>();

async function writePictureFile(folder: string, dir: string, name: string, bytes: Uint8Array): Promise<void> {
  beingWritten.set(name, (beingWritten.get(name) ?? 0) + 1);
  try {
    await desktop.fs.writeFile(joinPath(dir, name), bytes, { root: folder });
  } finally {
    const left = (beingWritten.get(name) ?? 1) - 1;
    if (left) beingWritten.set(name, left);
    else beingWritten.delete(name);
  }
}

export async function choosePictureFile(): Promise<string | null> {
  return desktop.dialog.open({ filters: [{ name: 'Image', extensions: pictureExtensions }] });
}

export async function chooseSvgFile(): Promise<string | null> {
  return desktop.dialog.open({ filters: [{ name: 'SVG', extensions: ['svg'] }] });
}

export async function hasDrawnShapes(path: string): Promise<boolean> {
  try {
    return /<(path|circle|rect)\b/.test(await desktop.fs.readTextFile(path));
  } catch {
    return false;
  }
}

interface Decoded {
  image: HTMLImageElement;
  width: number;
  height: number;
}

async function decode(bytes: Uint8Array, mime: string): Promise<Decoded | undefined> {
  if (typeof Image === 'undefined') return undefined;
  const blob = displayBlob(bytes, mime);
  if (!blob) return undefined;
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return { image, width: image.naturalWidth, height: image.naturalHeight };
  } catch {
    return undefined;
  } finally {
    URL.revokeObjectURL(url);
  }
}

async function encode(canvas: HTMLCanvasElement, mime: string, quality: number): Promise<Uint8Array | undefined> {
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, mime, quality));
  if (!blob || blob.size === 0 || blob.type !== mime) return undefined;
  return new Uint8Array(await blob.arrayBuffer());
}

function canvasOf(width: number, height: number): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } | undefined {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  return context ? { canvas, context } : undefined;
}

/** Photographs become JPEG, flat artwork PNG; SVG, JPEG and whatever cannot be decoded stay as they are. */
export async function convertPicture(bytes: Uint8Array, mime: string): Promise<{ bytes: Uint8Array; mime: string }> {
  const kept = { bytes, mime };
  if (mime === 'image/svg+xml' || mime === 'image/jpeg') return kept;
  const decoded = await decode(bytes, mime);
  if (!decoded || decoded.width <= 0 || decoded.height <= 0) return kept;
  const drawn = canvasOf(decoded.width, decoded.height);
  if (!drawn) return kept;
  drawn.context.drawImage(decoded.image, 0, 0);
  const pixels = drawn.context.getImageData(0, 0, decoded.width, decoded.height).data;
  const target = looksPhotographic(pixels, decoded.width) ? 'image/jpeg' : 'image/png';
  if (target === mime) return kept;
  const out = await encode(drawn.canvas, target, IMPORT_QUALITY);
  return out ? { bytes: out, mime: target } : kept;
}

/** The notice for a chosen picture that is not there (moved or deleted since it was chosen). */
export const missingPictureText = (path: string) => `Could not find the picture “${path.split(/[\\/]/).pop() || path}”. It may have been moved or deleted.`;

export async function importPicture(projectId: string, folder: string, sourcePath: string): Promise<string> {
  const ext = extensionOf(sourcePath.split(/[\\/]/).pop() ?? '');
  if (!(ext in pictureTypes)) throw new Error(`Unsupported image type: .${ext}`);
  const source = await desktop.fs.readFile(sourcePath).catch(async (e: unknown) => {
    // The system's own text names the whole path and the call; the writer is told which picture.
    if (!(await desktop.fs.exists(sourcePath).catch(() => true))) throw new Error(missingPictureText(sourcePath));
    throw e;
  });
  const refused = pictureTypes[ext] === SVG ? svgBytesRefusal(source) : undefined;
  if (refused) throw new Error(refused);
  const { bytes, mime } = await convertPicture(source, pictureTypes[ext]);
  const name = newPictureName(mime);
  // The database copy is always made; the folder's only when its images folder is its own.
  const dir = await usableImagesFolder(folder);
  if (dir) {
    await desktop.fs.mkdir(dir, { root: folder });
    await writePictureFile(folder, dir, name, bytes);
  }
  await repo.putImage(projectId, name, bytes, mime);
  return name;
}

export async function pictureBytes(projectId: string, folder: string | null, name: string): Promise<Uint8Array | undefined> {
  if (!name) return undefined;
  const row = await repo.getImage(projectId, name);
  if (row) return row.bytes;
  if (!isDesktop || !folder) return undefined;
  const file = pictureFile(folder, name);
  if (!file) return undefined;
  try {
    const dir = await usableImagesFolder(folder);
    if (!dir || !(await desktop.fs.exists(dir))) return undefined;
    const listing = await listFolder(dir);
    if (listing.links.includes(name)) reportLinks(folder, [name]);
    if (!plainFiles(listing.entries, (n) => n === name).length) return undefined;
    const bytes = await desktop.fs.readFile(file);
    await repo.putImage(projectId, name, bytes, pictureMimeType(name));
    return bytes;
  } catch (e) {
    console.warn(`Could not read picture ${name}:`, e);
    return undefined;
  }
}

// Display addresses live as long as the page; a replaced picture always has a new name.
const addresses = new Map<string, string>();

export async function pictureUrl(projectId: string, folder: string | null, name: string): Promise<string | undefined> {
  const key = `${projectId}/${name}`;
  const cached = addresses.get(key);
  if (cached) return cached;
  const bytes = await pictureBytes(projectId, folder, name);
  if (!bytes) return undefined;
  // Never the stored bytes of a drawing: the text written again from them, or nothing when they cannot
  // be read that way (one that came with a folder or sits in the database from before included).
  const blob = displayBlob(bytes, pictureMimeType(name));
  if (!blob) return undefined;
  const url = URL.createObjectURL(blob);
  addresses.set(key, url);
  return url;
}

export async function pictureSize(projectId: string, folder: string | null, name: string): Promise<{ width: number; height: number } | undefined> {
  const url = await pictureUrl(projectId, folder, name);
  if (!url || typeof Image === 'undefined') return undefined;
  const image = new Image();
  image.src = url;
  try {
    await image.decode();
  } catch {
    return undefined;
  }
  return image.naturalWidth > 0 && image.naturalHeight > 0 ? { width: image.naturalWidth, height: image.naturalHeight } : undefined;
}

/** The size from the bytes' header where it shows one, else by decoding them. */
export async function sizeOfPicture(bytes: Uint8Array, mime: string): Promise<{ width: number; height: number } | undefined> {
  const known = headerSize(bytes);
  if (known) return known;
  const decoded = await decode(bytes, mime);
  return decoded && decoded.width > 0 && decoded.height > 0 ? { width: decoded.width, height: decoded.height } : undefined;
}

export async function pictureAspect(projectId: string, folder: string | null, name: string): Promise<number | undefined> {
  const size = await pictureSize(projectId, folder, name);
  return size ? size.width / size.height : undefined;
}

export async function removePicture(projectId: string, folder: string | null, name: string): Promise<void> {
  await repo.deleteImage(projectId, name);
  if (!isDesktop || !folder) return;
  const file = pictureFile(folder, name);
  const dir = file && (await usableImagesFolder(folder));
  if (!dir) return;
  // Only the picture's own file goes; a link of that name is left alone. No images folder: no file.
  const listing = await listFolder(dir).catch(() => undefined);
  if (!listing) return;
  if (listing.links.includes(name)) reportLinks(folder, [name]);
  if (plainFiles(listing.entries, (n) => n === name).length) await desktop.fs.remove(file, { root: folder });
}

const RESTORE_WRITERS = 4;
const yieldToLoop = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Brings folder and database into agreement; never deletes a picture on either side. It runs on every
 * folder write, every Save and soon after a project is opened, so it also clears what an interrupted
 * picture write left in `images`.
 */
export async function reconcilePictures(
  projectId: string,
  folder: string,
  keep?: Set<string>,
): Promise<{ mirrored: number; restored: number }> {
  const counts = { mirrored: 0, restored: 0 };
  if (!isDesktop) return counts;
  try {
    // A linked images folder is left alone: nothing is read from it or written to it.
    const dir = await usableImagesFolder(folder);
    if (!dir) return counts;
    const [entries, storedNames] = await Promise.all([
      (async () => {
        if (!(await desktop.fs.exists(dir))) return [];
        const listing = await listFolder(dir);
        reportLinks(folder, listing.links);
        return listing.entries;
      })(),
      repo.listImageNames(projectId),
    ]);
    // What a write that died half-way left behind: only our own temporary files of pictures, never one
    // being written now, never a link.
    const leftovers = plainFiles(entries, (n) => isOurTemporary(n, (t) => isGeneratedPictureName(t) && !beingWritten.has(t)));
    for (const name of leftovers) await desktop.fs.remove(joinPath(dir, name), { root: folder });
    const folderNames = plainFiles(entries, (n) => isPlainFileName(n) && isPictureFileName(n));
    // A name the folder holds as anything else (a link above all) is neither there nor missing: it is left
    // alone, never written through nor replaced.
    const taken = new Set(entries.map((e) => e.name));
    const stored = new Set(storedNames);
    const toMirror = folderNames.filter((n) => !stored.has(n));
    const toRestore = storedNames.filter((n) => !taken.has(n) && (!keep || keep.has(n)) && isGeneratedPictureName(n));
    for (const name of toMirror) {
      const bytes = await desktop.fs.readFile(joinPath(dir, name));
      if (await repo.putImage(projectId, name, bytes, pictureMimeType(name))) counts.mirrored++;
      await yieldToLoop();
    }
    if (toRestore.length) {
      await desktop.fs.mkdir(dir, { root: folder });
      // A few writes at once: the desktop writes each file on a thread of its own.
      const queue = [...toRestore];
      const writer = async () => {
        for (let name = queue.shift(); name !== undefined; name = queue.shift()) {
          const row = await repo.getImage(projectId, name);
          if (!row) continue;
          await writePictureFile(folder, dir, name, row.bytes);
          counts.restored++;
        }
      };
      await Promise.all(Array.from({ length: Math.min(RESTORE_WRITERS, queue.length) }, writer));
    }
  } catch (e) {
    console.warn('Could not reconcile the images folder:', e);
  }
  return counts;
}

/** Narrows a picture to a width (never widens it); SVG and undecodable bytes come back unchanged. */
export async function downscalePicture(bytes: Uint8Array, mime: string, maxWidth: number): Promise<Uint8Array> {
  if (mime === 'image/svg+xml') return bytes;
  return narrowedOnce(bytes, mime, maxWidth, () => narrowPicture(bytes, mime, maxWidth, DOWNSCALE_QUALITY));
}
