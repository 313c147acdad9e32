// An imported book written as a new project marked provisional: it stays so until the writer keeps it with
// Import or throws it away with Discard.
import * as repo from '../db/repository';
import type { Id } from '../db/types';
import type { ImportedManuscript } from './types';

export const IMPORT_TARGET_WORDS = 90000;

/**
 * Writes the book and gives the new project's id. The project's own seeded part takes the first imported
 * part; its seeded chapter goes once the imported ones are in. A write that fails part-way removes what it
 * made, so no half-made project is left behind.
 */
export async function writeProvisionalProject(book: ImportedManuscript): Promise<Id> {
  const project = await repo.createProject(book.title || 'Imported manuscript', book.author, IMPORT_TARGET_WORDS);
  try {
    await repo.updateProject(project.id, { provisional: true });
    const seeded = (await repo.loadManuscript(project.id))?.parts[0];
    if (!seeded) throw new Error('The new project has no part to write into.');
    const seededChapters = seeded.chapters.map((c) => c.id);
    for (const [i, part] of book.parts.entries()) {
      let partId = seeded.id;
      if (i === 0) await repo.updatePart(seeded.id, { title: part.title });
      else partId = await repo.createPart(project.id, part.title);
      for (const chapter of part.chapters) {
        const chapterId = await repo.createChapter(project.id, partId, chapter.title);
        for (const scene of chapter.scenes) {
          const sceneId = await repo.createScene(project.id, chapterId, scene.title);
          await repo.updateScene(sceneId, { content: scene.content, wordCount: scene.wordCount });
        }
      }
    }
    for (const page of book.matter) await repo.createMatter(project.id, 'front', page.title, page.content);
    for (const id of seededChapters) await repo.deleteChapter(id);
    return project.id;
  } catch (e) {
    await repo.deleteProject(project.id).catch(() => {});
    throw e;
  }
}
