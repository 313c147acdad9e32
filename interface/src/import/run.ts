// The Import a manuscript command: choose a Word or Markdown file, read it, guess its shape and open it as a
// provisional project to arrange. The file is read off the page's thread, and nothing is written until the
// whole of it has been read.
import { desktop } from '../desktop';
import { getApp } from '../store';
import { readManuscriptBook } from './reader';

export const ARRANGING_FIRST = 'Finish the import you are arranging first — choose Import to keep it, or Discard to throw it away.';

export async function runManuscriptImport(): Promise<void> {
  const app = getApp();
  if (app.projects.find((p) => p.id === app.currentProjectId)?.provisional) {
    app.setNotice(ARRANGING_FIRST);
    return;
  }
  const path = await desktop.dialog.open({ filters: [{ name: 'Manuscript', extensions: ['docx', 'md', 'markdown'] }] });
  if (!path) return;
  app.setImportedFrom(path.split(/[\\/]/).pop() ?? path);
  try {
    const bytes = await desktop.fs.readFile(path);
    const { book, warnings } = await readManuscriptBook(bytes, /\.(md|markdown)$/i.test(path));
    const id = await app.importManuscript(book);
    if (!id) return;
    app.setImportWarnings(warnings);
    await app.switchProject(id);
  } catch (e) {
    app.setNotice(`That file could not be read: ${e instanceof Error ? e.message : String(e)}`);
  }
}
