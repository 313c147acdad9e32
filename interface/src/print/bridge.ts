// The interface's only road to the typesetter: a job folder per call, the project's pictures staged
// for a PDF, preview pages handed on in the order they were announced, and the PDF written where the
// writer chose.
import { desktop, joinPath, type DesktopHost } from '../desktop';
import { pictureNames } from '../compile';
import { isGeneratedPictureName, isPlainFileName, pictureMimeType } from '../pictures/names';
import { downscalePicture } from '../pictures/store';
import type { Block, PrintDocument } from './document';
import { pictureLimits, STAGING_PAGES } from './geometry';
import type { PrintStyle } from './style';

/** The sheet of a preview, in points: page box, trim box, text-block margins and printer limits. */
export interface Sheet {
  width: number;
  height: number;
  trimWidth: number;
  trimHeight: number;
  inside: number;
  outside: number;
  top: number;
  bottom: number;
  safeGutter: number;
  safeEdge: number;
}
const sheetKeys: (keyof Sheet)[] = ['width', 'height', 'trimWidth', 'trimHeight', 'inside', 'outside', 'top', 'bottom', 'safeGutter', 'safeEdge'];

export interface TypesetResult {
  pageCount: number;
  /** PNG bytes in page order; empty when pages were streamed, and after a PDF. */
  pages: Uint8Array[];
  pdf?: Uint8Array;
  sheet?: Sheet;
  warnings: string[];
}

export interface TypesetOptions {
  mode: 'preview' | 'pdf';
  ppi?: number;
  /** The project folder, or null for a project that has none. */
  folder: string | null;
  onPage?: (page: number, bytes: Uint8Array, count: number) => void;
  /** The picture store's copy of a picture (database first, then the folder). */
  readPicture?: (name: string) => Promise<Uint8Array | undefined>;
  host?: DesktopHost;
  narrow?: (bytes: Uint8Array, mime: string, maxWidth: number) => Promise<Uint8Array>;
}

export const NO_FILE = 'The typesetter produced no file.';

/** The manuscript as the typesetter reads it: the texts as written, since the typesetter cuts long runs of marks itself. */
export const documentText = (document: PrintDocument) => JSON.stringify(document);
const JOB_PREFIX = 'tessalind-print-';

// Resolved once: the folders do not move while the program runs.
const folderCache = new WeakMap<DesktopHost, { temp: Promise<string>; resources: Promise<string> }>();
function folders(host: DesktopHost) {
  let f = folderCache.get(host);
  if (!f) {
    f = { temp: host.path.tempDir(), resources: host.path.resourceDir().then((r) => joinPath(r, 'resources', 'print')) };
    f.temp.catch(() => folderCache.delete(host));
    f.resources.catch(() => folderCache.delete(host));
    folderCache.set(host, f);
  }
  return f;
}

let jobSeq = 0;
/** The time alone repeats when two calls start in one millisecond; a counter and random tail do not. */
export function jobFolderName(now = Date.now()): string {
  jobSeq = (jobSeq + 1) % 1_000_000;
  const tail = typeof crypto !== 'undefined' && crypto.randomUUID ? crypto.randomUUID().slice(0, 8) : Math.random().toString(16).slice(2, 10);
  return `${JOB_PREFIX}${now}-${jobSeq}-${tail}`;
}

/** Runs `work` with a job folder of its own, removed however the work ends; a failed removal is ignored. */
async function withJobFolder<T>(host: DesktopHost, work: (dir: string) => Promise<T>): Promise<T> {
  const dir = joinPath(await folders(host).temp, jobFolderName());
  await host.fs.mkdir(dir);
  try {
    return await work(dir);
  } finally {
    await host.fs.remove(dir, { recursive: true }).catch(() => {});
  }
}

function readSheet(value: unknown): Sheet | undefined {
  if (!value || typeof value !== 'object') return undefined;
  const v = value as Record<string, unknown>;
  const sheet = {} as Sheet;
  for (const key of sheetKeys) sheet[key] = typeof v[key] === 'number' ? (v[key] as number) : Number.NaN;
  return sheet;
}

const fileOf = (v: unknown): string => (v && typeof v === 'object' && typeof (v as { file?: unknown }).file === 'string' ? (v as { file: string }).file : '');

/** The drawings and pictures the style and the chapters' overrides name, in staging order, without repeats. */
export function styleFileNames(style: PrintStyle, blocks: readonly Block[]): string[] {
  const names = [
    style.customOrnaments.scene.file,
    style.customOrnaments.chapter.file,
    style.customOrnaments.part.file,
    style.chapterArt.file,
    style.chapterFrame.corner,
    style.chapterVerso.file,
  ];
  for (const b of blocks) if (b.type === 'chapterBreak' && b.overrides) names.push(fileOf(b.overrides.art), fileOf(b.overrides.verso));
  return [...new Set(names.filter((n) => typeof n === 'string' && n !== ''))];
}

export const leftOutNote = (name: string) => `${name} is not in the project, so the book is set without it.`;

/**
 * What the writer calls each drawing and picture the style names. A stored picture's name is a random
 * one the writer never chose, so a warning names the place the picture fills instead.
 */
export function writerNames(style: PrintStyle, blocks: readonly Block[]): Map<string, string> {
  const names = new Map<string, string>();
  const add = (file: unknown, label: string) => {
    if (typeof file === 'string' && file !== '' && !names.has(file)) names.set(file, label);
  };
  add(style.customOrnaments.scene.file, 'the scene break artwork');
  add(style.customOrnaments.chapter.file, 'the chapter opener artwork');
  add(style.customOrnaments.part.file, 'the part page artwork');
  add(style.chapterFrame.corner, 'the frame corner drawing');
  add(style.chapterArt.file, 'the chapter artwork');
  add(style.chapterVerso.file, 'the facing-page picture');
  for (const b of blocks) {
    if (b.type !== 'chapterBreak' || !b.overrides) continue;
    const chapter = b.heading || b.subheading || 'a chapter';
    add(fileOf(b.overrides.art), `the chapter artwork of ${chapter}`);
    add(fileOf(b.overrides.verso), `the facing-page picture of ${chapter}`);
  }
  return names;
}

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const capitalised = (text: string) => text.replace(/(^|[.!?]\s+)([a-z])/g, (_, before: string, letter: string) => before + letter.toUpperCase());

/** A warning with every stored name it holds put in the writer's words. */
export function inWriterTerms(warning: string, names: Map<string, string>): string {
  let out = warning;
  for (const [file, label] of names) {
    if (!out.includes(file)) continue;
    out = out.replace(new RegExp(`\\b(the )?drawing ${escaped(file)}`, 'gi'), label).split(file).join(label);
  }
  return out === warning ? warning : capitalised(out);
}

interface Staged {
  document: PrintDocument;
  leftOut: string[];
}

/**
 * Copies into the job's `images` the pictures the book needs: picture blocks narrowed for 300 ppi,
 * drawings unchanged. Each comes from the picture store, so a picture whose database copy is all
 * that is left still prints; a picture that is nowhere is left out of the manuscript and named.
 */
async function stagePictures(host: DesktopHost, dir: string, document: PrintDocument, style: PrintStyle, options: TypesetOptions): Promise<Staged> {
  const images = joinPath(dir, 'images');
  const folder = options.folder!;
  const read =
    options.readPicture ??
    (async (name: string) => {
      const file = joinPath(folder, 'images', name);
      return (await host.fs.exists(file)) ? host.fs.readFile(file) : undefined;
    });
  const narrow = options.narrow ?? downscalePicture;
  const staged = new Set<string>();
  let made = false;
  const write = async (name: string, bytes: Uint8Array) => {
    if (!made) await host.fs.mkdir(images);
    made = true;
    await host.fs.writeFile(joinPath(images, name), bytes);
    staged.add(name);
  };

  for (const [name, width] of pictureLimits(document.blocks, style.page, STAGING_PAGES)) {
    if (!isGeneratedPictureName(name)) continue;
    const bytes = await read(name);
    if (bytes) await write(name, await narrow(bytes, pictureMimeType(name), width));
  }
  const leftOut = pictureNames(document).filter((n) => !staged.has(n));
  const kept = leftOut.length ? { ...document, blocks: document.blocks.filter((b) => b.type !== 'image' || staged.has(b.name)) } : document;

  for (const name of styleFileNames(style, document.blocks)) {
    if (staged.has(name)) continue;
    const bytes = isGeneratedPictureName(name) ? await read(name) : undefined;
    if (bytes) await write(name, bytes);
    else leftOut.push(name);
  }
  return { document: kept, leftOut };
}

/** Typesets the manuscript: page images for a preview, or the PDF's bytes. */
export async function runTypesetter(document: PrintDocument, style: PrintStyle, options: TypesetOptions): Promise<TypesetResult> {
  const host = options.host ?? desktop;
  const resources = await folders(host).resources;
  return withJobFolder(host, async (dir) => {
    if (options.mode === 'pdf') {
      const out = joinPath(dir, 'book.pdf');
      let sent = document;
      let leftOut: string[];
      let bundle: string | null = null;
      if (options.folder) {
        const staged = await stagePictures(host, dir, document, style, options);
        sent = staged.document;
        leftOut = staged.leftOut;
        bundle = dir;
      } else {
        // Without a folder the typesetter can see no picture at all.
        leftOut = [...pictureNames(document), ...styleFileNames(style, document.blocks)];
      }
      const warnings = await host.typeset.pdf({ document: documentText(sent), printStyle: JSON.stringify(style), resources, bundle, out });
      const pdf = (await host.fs.exists(out)) ? await host.fs.readFile(out) : undefined;
      const names = writerNames(style, document.blocks);
      const told = [...warnings, ...leftOut.map(leftOutNote)].map((w) => inWriterTerms(w, names));
      return { pageCount: 0, pages: [], pdf: pdf && pdf.length > 0 ? pdf : undefined, warnings: told };
    }

    const onPage = options.onPage;
    // Each page's read starts as its message arrives, but pages reach `onPage` strictly in the order
    // their messages came: every hand-over waits for the one before it.
    let chain = Promise.resolve();
    const announce = onPage
      ? (m: { count: number; page: number; name: string }) => {
          if (typeof m?.name !== 'string' || !isPlainFileName(m.name)) return;
          const read = host.fs.readFile(joinPath(dir, m.name)).then(
            (bytes) => bytes,
            () => undefined,
          );
          chain = chain.then(async () => {
            const bytes = await read;
            // a page that cannot be read is not shown; the pages after it still are
            if (!bytes) return;
            try {
              onPage(m.page, bytes, m.count);
            } catch (e) {
              console.warn('A preview page could not be shown:', e);
            }
          });
        }
      : undefined;
    try {
      const reply = await host.typeset.preview(
        {
          document: documentText(document),
          printStyle: JSON.stringify(style),
          resources,
          bundle: options.folder,
          ppi: options.ppi ?? 96,
          wanted: [],
          dir,
        },
        announce,
      );
      const [count, names, sheet] = Array.isArray(reply) ? reply : [];
      let pages: Uint8Array[] = [];
      if (!onPage && Array.isArray(names)) {
        const plain = names.filter((n): n is string => typeof n === 'string' && isPlainFileName(n));
        pages = await Promise.all(plain.map((n) => host.fs.readFile(joinPath(dir, n))));
      }
      return { pageCount: typeof count === 'number' ? count : 0, pages, sheet: readSheet(sheet), warnings: [] };
    } finally {
      // The folder goes only after the last page read has finished.
      await chain;
    }
  });
}

/** The page files of a whole-book preview, kept in its job folder and read one at a time. */
export interface BookPages {
  /** Page `page` (from 1) once it has been announced; undefined when it cannot be read or the pages are closed. */
  read(page: number): Promise<Uint8Array | undefined>;
  /** Removes the job folder (after the run and any read in flight); reads after this give nothing. */
  close(): Promise<void>;
}

export interface BookPreviewOptions {
  ppi?: number;
  folder: string | null;
  /** Each page as its file is announced: its number and the page count known then. */
  onPage: (page: number, count: number) => void;
  host?: DesktopHost;
}

/**
 * Typesets the whole book for viewing without reading its pages back: they stay in the job folder
 * and are read as the panel needs them, so a long book costs the images on screen, not all of them.
 * The folder outlives the run until `pages.close()`, also when the run fails (the pages announced
 * before the failure stay viewable).
 */
export function previewBook(
  document: PrintDocument,
  style: PrintStyle,
  options: BookPreviewOptions,
): { pages: BookPages; done: Promise<Omit<TypesetResult, 'pages' | 'pdf'>> } {
  const host = options.host ?? desktop;
  const names = new Map<number, string>();
  const reads = new Set<Promise<unknown>>();
  let dir: string | undefined;
  let closed = false;
  let finished = false;
  let removed: Promise<void> | undefined;
  const remove = () => (removed ??= dir ? host.fs.remove(dir, { recursive: true }).catch(() => {}) : Promise.resolve());

  const done = (async () => {
    try {
      const resources = await folders(host).resources;
      const made = joinPath(await folders(host).temp, jobFolderName());
      await host.fs.mkdir(made);
      dir = made;
      const reply = await host.typeset.preview(
        { document: documentText(document), printStyle: JSON.stringify(style), resources, bundle: options.folder, ppi: options.ppi ?? 96, wanted: [], dir },
        (m: { count: number; page: number; name: string }) => {
          if (closed || typeof m?.name !== 'string' || !isPlainFileName(m.name) || !(m.page >= 1)) return;
          names.set(m.page, m.name);
          try {
            options.onPage(m.page, m.count);
          } catch (e) {
            console.warn('A preview page could not be shown:', e);
          }
        },
      );
      const [count, , sheet] = Array.isArray(reply) ? reply : [];
      return { pageCount: typeof count === 'number' ? count : 0, sheet: readSheet(sheet), warnings: [] };
    } finally {
      finished = true;
      // Closed while the typesetter still wrote into it: the folder goes now that it has stopped.
      if (closed) await Promise.all(reads).then(remove);
    }
  })();

  const pages: BookPages = {
    read(page) {
      const name = names.get(page);
      if (closed || !dir || !name) return Promise.resolve(undefined);
      const read = host.fs.readFile(joinPath(dir, name)).then(
        (bytes) => (closed ? undefined : bytes),
        () => undefined,
      );
      reads.add(read);
      void read.then(() => reads.delete(read));
      return read;
    },
    async close() {
      closed = true;
      if (!finished) return done.then(
        () => removed,
        () => removed,
      );
      await Promise.all(reads);
      await remove();
    },
  };
  return { pages, done };
}

export interface ExportOptions {
  readPicture?: (name: string) => Promise<Uint8Array | undefined>;
  host?: DesktopHost;
}

/** The print panel's Export PDF: asks where, typesets, writes, and reports through `notify`. */
export async function exportPdf(
  document: PrintDocument,
  style: PrintStyle,
  folder: string | null,
  notify: (text: string) => void,
  options: ExportOptions = {},
): Promise<void> {
  const host = options.host ?? desktop;
  const path = await host.dialog.save({ defaultPath: `${document.title || 'book'}.pdf`, filters: [{ name: 'PDF', extensions: ['pdf'] }] });
  if (!path) return;
  const result = await runTypesetter(document, style, { mode: 'pdf', folder, host, readPicture: options.readPicture });
  if (!result.pdf) throw new Error(NO_FILE);
  await host.fs.writeFile(path, result.pdf);
  notify(`Exported to ${path}${result.warnings.length ? `. ${result.warnings.join(' ')}` : ''}`);
}
