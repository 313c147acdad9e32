// An imported book written as a new project marked provisional: it stays so until the writer keeps it with
// Import or throws it away with Discard.
import { database } from '../db/database';
import * as repo from '../db/repository';
import type { Id } from '../db/types';
import type { ImportedManuscript } from './types';

export const IMPORT_TARGET_WORDS = 90000;

/**
 * Writes the book and gives the new project's id. The project's own seeded part takes the first imported
 * part, and its seeded chapter goes. The project and its book go in as one transaction, so a book that
 * could not be written, or a program that ends half way, leaves no half-made project behind.
 */
export async function writeProvisionalProject(book: ImportedManuscript): Promise<Id> {
  const db = database();
  return db.transaction('rw', [db.projects, db.parts, db.chapters, db.scenes, db.matter], async () => {
    const project = await repo.createProject(book.title || 'Imported manuscript', book.author, IMPORT_TARGET_WORDS);
    await repo.updateProject(project.id, { provisional: true });
    const seeded = (await db.parts.where('projectId').equals(project.id).sortBy('order'))[0];
    if (!seeded) throw new Error('The new project has no part to write into.');
    await repo.writeBookRows(project.id, seeded.id, book);
    return project.id;
  });
}
