// The project folder on disk: `project.json`, `images` and `backups`, and which folder each project
// was last saved to or opened from.
import { desktop, isDesktop } from '../desktop';
import type { Id } from '../db/types';
import { reconcilePictures, referencedPictures } from '../pictures/store';
import { isOurTemporary } from '../desktop/temporaries';
import { appStore, getApp, readJsonPref, readProjectPaths, writeJsonPref } from '../store';
import { flushPendingWrites } from '../db/pending';
import { isLinkIn, listFolder, plainFiles, reportLinks, showLinksNoteWith, type FolderListing } from '../desktop/links';
import { buildProjectFile, failureText, projectFileText } from './projectFile';
import {
  BACKUPS,
  BACKUPS_KEPT,
  IMAGES,
  PROJECT_JSON,
  backupFileName,
  backupStamp,
  backupTime,
  isBackupFileName,
  joinPath,
  projectFolderName,
  withProjectExtension,
} from './paths';

showLinksNoteWith((text) => getApp().setNotice(text));

// ---- remembered folders -----------------------------------------------------------------------

export { readProjectPaths };

export function rememberFolder(projectId: Id, folder: string): void {
  writeJsonPref('projectPaths', { ...readProjectPaths(), [projectId]: folder });
}

export const rememberedFolder = (projectId: Id): string | null => readProjectPaths()[projectId] ?? null;

// Projects whose rows changed after their folder was last written. Kept across restarts, so a
// project is not shown as saved when its folder is older than the app's copy.
const UNSAVED = 'unsavedProjects';

function unsavedProjects(): Set<string> {
  const stored = readJsonPref(UNSAVED);
  return new Set(Array.isArray(stored) ? stored.filter((v): v is string => typeof v === 'string') : []);
}

export const hasUnsavedChanges = (projectId: Id) => unsavedProjects().has(projectId);

export function setUnsavedChanges(projectId: Id, unsaved: boolean): void {
  const ids = unsavedProjects();
  if (ids.has(projectId) === unsaved) return;
  if (unsaved) ids.add(projectId);
  else ids.delete(projectId);
  writeJsonPref(UNSAVED, [...ids]);
}

/** Follows the store: the moment the current project becomes unsaved, that is remembered. */
export function followUnsavedChanges(): () => void {
  return appStore.subscribe((s, prev) => {
    if (s.dirty && s.currentProjectId && (!prev.dirty || prev.currentProjectId !== s.currentProjectId || s.dirtySeq !== prev.dirtySeq)) {
      setUnsavedChanges(s.currentProjectId, true);
    }
  });
}

/** Pending editor, field and style writes reach the database. */
export async function flushAll(): Promise<void> {
  await flushPendingWrites();
}

// ---- writing ----------------------------------------------------------------------------------

// One folder write at a time: a save that starts while another is writing waits for it. Writes to
// different folders wait too, so the folder that was chosen last is the one the project keeps.
let writing: Promise<unknown> = Promise.resolve();

export function inFolderTurn<T>(work: () => Promise<T>): Promise<T> {
  const mine = writing.catch(() => {}).then(work);
  writing = mine.catch(() => {});
  return mine;
}

/**
 * Copies an existing `project.json` into `backups` and keeps the newest 20 there. A link in the
 * project's place or as `backups` is never followed: what it points at is neither copied nor trimmed.
 */
export async function backupProjectFile(folder: string): Promise<void> {
  const top = await listFolder(folder);
  reportLinks(folder, top.links);
  if (!plainFiles(top.entries, (n) => n === PROJECT_JSON).length || top.links.includes(BACKUPS)) return;
  // Bytes travel faster than text and are copied as they are.
  const bytes = await desktop.fs.readFile(joinPath(folder, PROJECT_JSON));
  const dir = joinPath(folder, BACKUPS);
  await desktop.fs.mkdir(dir, { root: folder });
  await desktop.fs.writeFile(joinPath(dir, backupFileName(new Date())), bytes, { root: folder });
  const listing = await listFolder(dir);
  reportLinks(folder, listing.links);
  const names = plainFiles(listing.entries, isBackupFileName).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  for (const name of names.slice(0, Math.max(0, names.length - BACKUPS_KEPT))) await desktop.fs.remove(joinPath(dir, name), { root: folder });
}

export const LINKED_PROJECT_FILE_NOT_SAVED =
  'The project file in that folder is a link to a file elsewhere. Tessalind saves only into a project file that is in the folder itself: choose another folder.';

/**
 * Creates the project folder and its `images` (existing ones are fine). A link as `images` is left alone:
 * nothing is made where it leads.
 */
async function makeProjectFolder(folder: string): Promise<FolderListing> {
  await desktop.fs.mkdir(folder, { root: folder });
  const top = await listFolder(folder);
  reportLinks(folder, top.links);
  if (!top.links.includes(IMAGES)) await desktop.fs.mkdir(joinPath(folder, IMAGES), { root: folder });
  return top;
}

/**
 * Creates the folder with `images`, backs up the old file, then replaces `project.json` in one step. A
 * `project.json` that is a link is refused: the folder is not a project folder Tessalind can open (its Open
 * refuses the same link), and replacing the link would quietly turn a folder someone else made into ours.
 */
export async function writeProjectFile(folder: string, text: string): Promise<void> {
  const top = await makeProjectFolder(folder);
  if (top.links.includes(PROJECT_JSON)) throw new Error(LINKED_PROJECT_FILE_NOT_SAVED);
  await backupProjectFile(folder);
  // The desktop writes a temporary file beside it and renames it into place, so a reader (or a crash)
  // finds the old file or the new one, never half of one; a link that appears in its place meanwhile is
  // replaced, never written through.
  await desktop.fs.writeTextFile(joinPath(folder, PROJECT_JSON), text, { root: folder });
  await removeLeftoverTemporaries(folder);
}

/**
 * A program ended half-way through a write leaves its temporary file; the next save clears away every
 * one of ours, of the project file in the folder and of the backups in `backups`, and nothing else (the
 * pictures' own are cleared when `images` is reconciled). A missing or linked `backups` has none of ours.
 */
async function removeLeftoverTemporaries(folder: string): Promise<void> {
  // The folder itself (no name), then its own folders.
  const places: [string | null, (name: string) => boolean][] = [
    [null, (n) => n === PROJECT_JSON],
    [BACKUPS, isBackupFileName],
  ];
  let top: FolderListing;
  try {
    top = await listFolder(folder);
  } catch (e) {
    console.warn('Could not tidy the project folder:', e);
    return;
  }
  for (const [sub, ours] of places) {
    try {
      if (sub && !top.entries.some((e) => e.name === sub && e.isDirectory && !e.isSymlink)) continue;
      const dir = sub ? joinPath(folder, sub) : folder;
      const entries = sub ? (await listFolder(dir)).entries : top.entries;
      for (const name of plainFiles(entries, (n) => isOurTemporary(n, ours))) await desktop.fs.remove(joinPath(dir, name), { root: folder });
    } catch (e) {
      console.warn('Could not tidy the project folder:', e);
    }
  }
}

export interface Backup {
  name: string;
  path: string;
  time: string;
}

export async function listBackups(folder: string): Promise<Backup[]> {
  if (!isDesktop) return [];
  const dir = joinPath(folder, BACKUPS);
  if (!(await desktop.fs.exists(dir))) return [];
  if (await isLinkIn(folder, BACKUPS)) {
    reportLinks(folder, [BACKUPS]);
    return [];
  }
  const listing = await listFolder(dir);
  reportLinks(folder, listing.links);
  return plainFiles(listing.entries, isBackupFileName)
    .sort((a, b) => (a < b ? 1 : a > b ? -1 : 0))
    .map((name) => ({ name, path: joinPath(dir, name), time: backupTime(backupStamp(name)) }));
}

/** Asks where a new project folder goes and creates it with its `images` folder; null when cancelled. */
export async function chooseNewProjectFolder(title: string): Promise<string | null> {
  const chosen = await desktop.dialog.save({
    defaultPath: projectFolderName(title) + '.novel',
    filters: [{ name: 'Novel project', extensions: ['novel'] }],
  });
  if (!chosen) return null;
  const path = withProjectExtension(chosen);
  await makeProjectFolder(path);
  return path;
}

/** Run after every successful folder write; the Project file section reads its backups again. */
const written = new Set<(folder: string) => void>();
export function onFolderWritten(listener: (folder: string) => void): () => void {
  written.add(listener);
  return () => void written.delete(listener);
}

export interface WriteOptions {
  /** Autosave: when an earlier write already saved everything, there is nothing to write. */
  onlyWhenUnsaved?: boolean;
}

/**
 * Saves the current project into a folder. The project counts as saved only when no change came in
 * while the file was written. A failure becomes the notice and gives false; what was written stays.
 */
export async function writeProjectFolder(folder: string, options: WriteOptions = {}): Promise<boolean> {
  await flushAll();
  const projectId = getApp().currentProjectId;
  if (!projectId) return false;
  const outcome = await inFolderTurn(async () => {
    const app = getApp();
    if (options.onlyWhenUnsaved && (!app.dirty || app.currentProjectId !== projectId || app.filePath !== folder)) return 'skipped';
    const seq = app.dirtySeq;
    try {
      const file = await buildProjectFile(projectId);
      await writeProjectFile(folder, projectFileText(file));
      rememberFolder(projectId, folder);
      const now = getApp();
      if (now.currentProjectId === projectId) {
        if (now.dirtySeq === seq) {
          now.markSaved(folder);
          setUnsavedChanges(projectId, false);
        } else {
          appStore.setState({ filePath: folder, lastSavedAt: Date.now() });
        }
      }
      return file;
    } catch (e) {
      getApp().setNotice(failureText(e));
      return 'failed';
    }
  });
  if (outcome === 'failed') return false;
  if (outcome === 'skipped') return true;
  for (const listener of written) listener(folder);
  // Pictures never fail a save: reconciling reports its own trouble to the console.
  await reconcilePictures(projectId, folder, referencedPictures(outcome));
  return true;
}
