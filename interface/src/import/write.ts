// An imported book written as a new project marked provisional: it stays so until the writer keeps it with
// Import or throws it away with Discard.
import * as repo from '../db/repository';
import type { Id } from '../db/types';
import type { ImportedManuscript } from './types';

export const IMPORT_TARGET_WORDS = 90000;

/**
 * Writes the book and gives the new project's id. The project's own seeded part takes the first imported
 * part, and its seeded chapter goes. The book goes in as one transaction, and a project whose book could
 * not be written is removed, so no half-made project is left behind.
 */
export async function writeProvisionalProject(book: ImportedManuscript): Promise<Id> {
  const project = await repo.createProject(book.title || 'Imported manuscript', book.author, IMPORT_TARGET_WORDS);
  try {
    await repo.updateProject(project.id, { provisional: true });
    const seeded = (await repo.loadManuscript(project.id))?.parts[0];
    if (!seeded) throw new Error('The new project has no part to write into.');
    await repo.writeBookRows(project.id, seeded.id, book);
    return project.id;
  } catch (e) {
    await repo.deleteProject(project.id).catch(() => {});
    throw e;
  }
}
