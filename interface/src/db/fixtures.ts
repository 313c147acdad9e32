// Test support: stored rows and manuscript trees with every field not under test at its plain default.
import type { ManuscriptTree, PartNode, SceneRow } from './types';

/** A scene row of project `p`; `fields` sets what the test is about. */
export const sceneRow = (fields: Partial<SceneRow> & Pick<SceneRow, 'id'>): SceneRow => ({
  projectId: 'p',
  chapterId: '',
  title: '',
  synopsis: '',
  content: '',
  status: 'todo',
  pov: '',
  wordCount: 0,
  order: 0,
  updatedAt: 0,
  ...fields,
});

/** The manuscript of project `p`, "Book", made of `parts`. */
export const manuscriptTree = (parts: PartNode[]): ManuscriptTree => ({
  id: 'p',
  title: 'Book',
  author: '',
  targetWords: 0,
  createdAt: 0,
  updatedAt: 0,
  parts,
});
