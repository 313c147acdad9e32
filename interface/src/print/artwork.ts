// Bringing the writer's own artwork into the print style, and taking it out again. Every change is
// made on the style as it stands once the file dialogs and imports are done, never on a copy taken
// before them.
import { desktop } from '../desktop';
import type { ChapterOverrides } from '../db/types';
import { choosePictureFile, chooseSvgFile, importPicture, pictureBytes, removePicture, referencedPictures } from '../pictures/store';
import { getApp } from '../store';
import { ornamentWidthFor } from './geometry';
import { cleanOverrides, printPictureNames, withChapterArt, withChapterVerso, withCustomOrnament, withOverride } from './setupEdits';
import type { OrnamentPlace, PrintStyle } from './style';
import { checkOrnamentFile } from './svgCheck';
import { failureNotice } from '../text/failure';

export const NEEDS_FOLDER = 'Save the project to a folder before adding artwork.';
export const SVG_NOT_PRINTABLE =
  'The typesetter prints chapter artwork and facing pictures from PNG or JPEG pictures, not SVG drawings. Export the artwork as a PNG and choose that.';
export const NOT_PRINTABLE = 'That picture could not be stored as PNG or JPEG, so the typesetter could not print it. Export it as PNG or JPEG and choose that.';

const chapterError = (e: unknown) => (e instanceof Error && e.message ? e.message : 'That picture could not be read.');

function chapters() {
  return getApp().manuscript?.parts.flatMap((p) => p.chapters) ?? [];
}

const isPng = (b: Uint8Array) => b.length > 8 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47;
const isJpeg = (b: Uint8Array) => b.length > 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff;

/**
 * Imports a picture for a chapter opener or a facing page. The typesetter reads PNG and JPEG only: an
 * SVG is refused before it is copied, and a picture that stayed in another format is taken out again.
 */
async function importPrintPicture(projectId: string, folder: string): Promise<string | null> {
  const path = await choosePictureFile();
  if (!path) return null;
  if (/\.svg$/i.test(path)) throw new Error(SVG_NOT_PRINTABLE);
  const name = await importPicture(projectId, folder, path);
  const bytes = await pictureBytes(projectId, folder, name);
  if (!bytes || !(isPng(bytes) || isJpeg(bytes))) {
    await removePicture(projectId, folder, name);
    throw new Error(NOT_PRINTABLE);
  }
  return name;
}

function projectAndFolder(): { projectId: string; folder: string } | undefined {
  const { currentProjectId, filePath } = getApp();
  if (!currentProjectId || !filePath) {
    getApp().setNotice(NEEDS_FOLDER);
    return undefined;
  }
  return { projectId: currentProjectId, folder: filePath };
}

/** "Choose" or "Replace" for the whole book's chapter art or facing picture. */
export async function chooseBookPicture(kind: 'art' | 'verso'): Promise<void> {
  const where = projectAndFolder();
  if (!where) return;
  try {
    const name = await importPrintPicture(where.projectId, where.folder);
    if (!name) return;
    const style = getApp().printStyle;
    getApp().setPrintStyle(kind === 'art' ? withChapterArt(style, { file: name }) : withChapterVerso(style, { file: name }));
  } catch (e) {
    getApp().setNotice(failureNotice(e));
  }
}

/** "Choose" or "Replace" in one chapter's overrides: the override starts from the book's record. */
export async function chooseChapterPicture(chapterId: string, kind: 'art' | 'verso'): Promise<void> {
  const where = projectAndFolder();
  if (!where) return;
  try {
    const name = await importPrintPicture(where.projectId, where.folder);
    if (!name) return;
    const chapter = chapters().find((c) => c.id === chapterId);
    if (!chapter) return;
    const style = getApp().printStyle;
    const print = cleanOverrides(chapter.print);
    const next: ChapterOverrides | undefined =
      kind === 'art'
        ? withOverride(print, 'art', { ...(print?.art ?? style.chapterArt), file: name })
        : withOverride(print, 'verso', { ...(print?.verso ?? style.chapterVerso), file: name });
    await getApp().patchChapter(chapterId, { print: next });
  } catch (e) {
    getApp().setNotice(chapterError(e));
  }
}

/** A break's "— choose an image…": an SVG the typesetter can draw, sized to its own proportions. */
export async function chooseOrnament(place: OrnamentPlace): Promise<void> {
  const where = projectAndFolder();
  if (!where) return;
  try {
    const path = await chooseSvgFile();
    if (!path) return;
    let bytes: Uint8Array;
    try {
      bytes = await desktop.fs.readFile(path);
    } catch {
      bytes = new Uint8Array();
    }
    const verdict = checkOrnamentFile(bytes);
    if (!verdict.ok) {
      getApp().setNotice(verdict.reason);
      return;
    }
    const name = await importPicture(where.projectId, where.folder, path);
    // The typesetter sizes a drawing by its viewBox, so that is the shape that counts.
    const aspect = verdict.reading.viewWidth / verdict.reading.viewHeight;
    const style = getApp().printStyle;
    getApp().setPrintStyle(withCustomOrnament(style, place, { file: name, widthEm: ornamentWidthFor(aspect, place) }));
  } catch (e) {
    getApp().setNotice(failureNotice(e));
  }
}

/**
 * The pictures the project still names once `style` is in force: anywhere in the print settings, a
 * chapter's overrides, the cover, the story bible or the text. Those files must stay.
 */
function namesInUse(style: PrintStyle): Set<string> {
  const s = getApp();
  const tree = s.manuscript;
  const names = referencedPictures({
    project: { coverImage: tree?.coverImage, printStyle: style },
    scenes: tree?.parts.flatMap((p) => p.chapters.flatMap((c) => c.scenes)),
    matter: s.matter,
    notes: s.notes,
    entities: s.entities,
    chapters: chapters(),
  });
  for (const n of printPictureNames(style, chapters())) names.add(n);
  return names;
}

/** Sets the new style, then deletes the picture it let go of unless something else still names it. */
async function letGo(next: PrintStyle, file: string): Promise<void> {
  getApp().setPrintStyle(next);
  const { currentProjectId, filePath } = getApp();
  if (!file || !currentProjectId || namesInUse(next).has(file)) return;
  try {
    await removePicture(currentProjectId, filePath, file);
  } catch (e) {
    getApp().setNotice(failureNotice(e));
  }
}

export function removeBookPicture(kind: 'art' | 'verso'): Promise<void> {
  const style = getApp().printStyle;
  const file = kind === 'art' ? style.chapterArt.file : style.chapterVerso.file;
  return letGo(kind === 'art' ? withChapterArt(style, { file: '' }) : withChapterVerso(style, { file: '' }), file);
}

export function removeOrnament(place: OrnamentPlace): Promise<void> {
  const style = getApp().printStyle;
  return letGo(withCustomOrnament(style, place, { file: '' }), style.customOrnaments[place].file);
}
