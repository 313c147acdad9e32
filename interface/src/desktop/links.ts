// A project folder may come from someone else, and a symbolic link in it may lead anywhere on this
// machine. The project's own operations never follow one: they list a folder's entries as they are,
// leave links alone, and say so once per folder.
// (No store import here: the picture store below the project feature uses this module, so the notice goes
// through a listener the project's folder module sets.)
import { desktop } from './index';
import type { DirEntry } from './types';

export const LINKS_LEFT_ALONE =
  'This project folder holds links to places outside it. Tessalind leaves them alone: it reads and writes only the files that are in the folder itself.';

const told = new Set<string>();
// Said again at the end of the command that met the links, whose own notice would otherwise hide it.
let pending = '';
let show: (text: string) => void = () => {};

/** Where the note on links is shown. */
export function showLinksNoteWith(fn: (text: string) => void): void {
  show = fn;
}

/** Says once per folder (and page life) that links in it were left alone. */
export function reportLinks(folder: string, links: string[]): void {
  if (!links.length || told.has(folder)) return;
  told.add(folder);
  console.warn(`Links left alone in ${folder}: ${links.join(', ')}`);
  pending = LINKS_LEFT_ALONE;
  show(LINKS_LEFT_ALONE);
}

/** A command's notice, followed by the note on links when the command met some. */
export function withLinksNote(text: string): string {
  const note = pending;
  pending = '';
  return note ? `${text} ${note}` : text;
}

export interface FolderListing {
  entries: DirEntry[];
  /** Names of the entries that are links. */
  links: string[];
}

/** The entries of `dir`, the links among them named apart. */
export async function listFolder(dir: string): Promise<FolderListing> {
  const entries = await desktop.fs.readDir(dir);
  return { entries, links: entries.filter((e) => e.isSymlink).map((e) => e.name) };
}

/** Whether `name` in `folder` is a link; a missing entry is none. */
export async function isLinkIn(folder: string, name: string): Promise<boolean> {
  const { links } = await listFolder(folder);
  return links.includes(name);
}

/** The plain files among `entries` whose names pass `wanted`: never a link, never a folder. */
export const plainFiles = (entries: DirEntry[], wanted: (name: string) => boolean) =>
  entries.filter((e) => e.isFile && !e.isSymlink && wanted(e.name)).map((e) => e.name);
