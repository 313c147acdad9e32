// The project-file commands: Save, Save as, Open, importing a single file and restoring a backup.
// Each catches its own failures and shows them as the notice.
import { desktop, isDesktop } from '../desktop';
import { download } from '../export/save';
import { reconcilePictures } from '../pictures/store';
import { appStore, getApp } from '../store';
import { confirmA, type ConfirmLoad } from './ConfirmHost';
import { registerProjectCommands } from './commands';
import {
  chooseNewProjectFolder,
  flushAll,
  hasUnsavedChanges,
  rememberFolder,
  rememberedFolder,
  setUnsavedChanges,
  writeProjectFolder,
  type Backup,
} from './folder';
import { withLinksNote } from '../desktop/links';
import { PROJECT_JSON, joinPath, projectFolderName } from './paths';
import {
  ProjectFileError,
  buildProjectFile,
  checkProjectFileSize,
  failureText,
  fileAge,
  projectFileText,
  readProjectFileOffPage,
  replaceProjectRows,
} from './projectFile';
import { folderDisplayName } from '../text/time';

export const NEEDS_DESKTOP = 'Saving to a folder needs the desktop app.';

const notice = (text: string) => getApp().setNotice(withLinksNote(text));
const currentTitle = () => {
  const app = getApp();
  return app.projects.find((p) => p.id === app.currentProjectId)?.title ?? '';
};

export async function saveProjectAs(): Promise<boolean> {
  if (!getApp().currentProjectId) return false;
  if (!isDesktop) {
    notice(NEEDS_DESKTOP);
    return false;
  }
  try {
    await flushAll();
    const path = await chooseNewProjectFolder(currentTitle());
    if (!path) return false;
    if (!(await writeProjectFolder(path))) return false;
    notice(`Saved to ${path}`);
    return true;
  } catch (e) {
    notice(failureText(e));
    return false;
  }
}

export async function saveProject(): Promise<boolean> {
  const projectId = getApp().currentProjectId;
  if (!projectId) return false;
  if (!isDesktop) return saveProjectAs();
  try {
    await flushAll();
    const { filePath, dirty } = getApp();
    if (!filePath) return await saveProjectAs();
    if (dirty) {
      if (!(await writeProjectFolder(filePath))) return false;
      notice(`Saved ${folderDisplayName(filePath)}`);
      return true;
    }
    const { restored } = await reconcilePictures(projectId, filePath);
    notice(
      restored > 0
        ? `Put ${restored} ${restored === 1 ? 'picture' : 'pictures'} back into ${folderDisplayName(filePath)}.`
        : 'No changes to save.',
    );
    return true;
  } catch (e) {
    notice(failureText(e));
    return false;
  }
}

/** Autosave: writes only when there is something unsaved, and says nothing when it succeeds. */
export const autosave = (folder: string) => writeProjectFolder(folder, { onlyWhenUnsaved: true });

/**
 * Reads a project file into the database once the writer confirms. With a folder, the project is
 * then that folder's and saved; without one it differs from any folder it had. True when loaded.
 */
export async function loadProjectFile(text: string, folder: string | null, confirm: ConfirmLoad, restoring = false): Promise<boolean> {
  const file = await readProjectFileOffPage(text);
  const { exists, age } = await fileAge(file);
  if (!(await confirm(file, age, restoring || exists))) return false;
  // Pending edits of the open project land before its rows may be replaced.
  await flushAll();
  // Loaded from elsewhere, the rows will no longer match the project's folder. That is remembered
  // before they are replaced, so a program killed in between never shows the new rows as saved.
  const id = file.project.id;
  const wasUnsaved = hasUnsavedChanges(id);
  if (!folder) setUnsavedChanges(id, true);
  try {
    await replaceProjectRows(file);
  } catch (e) {
    setUnsavedChanges(id, wasUnsaved);
    throw e;
  }
  if (folder) rememberFolder(id, folder);
  // The database now matches the folder, or, loaded from elsewhere, no longer matches its folder.
  setUnsavedChanges(id, !folder);
  // The project's styles are taken afresh from the loaded rows, also when it was already open.
  appStore.setState({ bookSeededFor: null });
  await getApp().switchProject(id);
  if (folder) getApp().markSaved(folder);
  else if (rememberedFolder(id) || restoring) getApp().markDirty();
  notice(`Opened ${file.project.title}`);
  return true;
}

export const LINKED_PROJECT_FILE =
  'The project file in that folder is a link to a file elsewhere. Tessalind opens only a project file that is in the folder itself.';

/**
 * The text of the file `name` in `dir`, read only when it is a plain file there (not a link) of a size a
 * project file may have; undefined when there is no such entry.
 */
async function readProjectText(dir: string, name: string): Promise<string | undefined> {
  const entry = (await desktop.fs.readDir(dir)).find((e) => e.name === name);
  if (!entry) return undefined;
  if (entry.isSymlink) throw new ProjectFileError(LINKED_PROJECT_FILE);
  checkProjectFileSize(entry.size);
  return desktop.fs.readTextFile(joinPath(dir, name));
}

const parentAndName = (path: string): [string, string] => {
  const at = path.search(/[\\/][^\\/]*$/);
  return at < 0 ? ['.', path] : [path.slice(0, at) || '/', path.slice(at + 1)];
};

export async function openProjectFolder(confirm: ConfirmLoad = confirmA): Promise<void> {
  try {
    const folder = await desktop.dialog.open({ directory: true });
    if (!folder) return;
    const text = await readProjectText(folder, PROJECT_JSON);
    if (text === undefined) {
      notice('That folder has no project.json inside it.');
      return;
    }
    await loadProjectFile(text, folder, confirm);
  } catch (e) {
    notice(failureText(e));
  }
}

/** A single `.json` project file saved by an earlier version. */
export async function importProjectFile(confirm: ConfirmLoad): Promise<void> {
  try {
    const path = await desktop.dialog.open({ filters: [{ name: 'Novel project file', extensions: ['json'] }] });
    if (!path) return;
    const text = await readProjectText(...parentAndName(path));
    if (text === undefined) throw new ProjectFileError('That file is no longer there.');
    if (await loadProjectFile(text, null, confirm)) notice('Imported. Use Save as to turn it into a project folder.');
  } catch (e) {
    notice(failureText(e));
  }
}

/** The browser's Open: the text of a file the writer chose. */
export async function openProjectText(text: string, confirm: ConfirmLoad = confirmA): Promise<void> {
  try {
    await loadProjectFile(text, null, confirm);
  } catch (e) {
    notice(failureText(e));
  }
}

export async function restoreBackup(backup: Backup, confirm: ConfirmLoad): Promise<void> {
  try {
    const text = await readProjectText(...parentAndName(backup.path));
    if (text === undefined) throw new ProjectFileError('That backup is no longer there.');
    await loadProjectFile(text, null, confirm, true);
  } catch (e) {
    notice(failureText(e));
  }
}

/** The browser's Save of the Project file section: the project file, downloaded. */
export async function downloadProjectFile(): Promise<void> {
  const projectId = getApp().currentProjectId;
  if (!projectId) return;
  try {
    await flushAll();
    const text = projectFileText(await buildProjectFile(projectId));
    download(`${projectFolderName(currentTitle())}.json`, 'application/json', text);
  } catch (e) {
    notice(failureText(e));
  }
}

let installed = false;

/** Puts these commands behind the shell's seam; called once when the shell starts. */
export function installProjectCommands(): void {
  if (installed) return;
  installed = true;
  registerProjectCommands({
    save: saveProject,
    saveAs: saveProjectAs,
    writeProjectFolder: autosave,
    openProjectFolder,
    openProjectText,
  });
}
