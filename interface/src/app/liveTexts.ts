// The kinds of text the fields write, by the name their fields give, and the start-up step that stores
// what a page that went could not.
import { database } from '../db/database';
import * as repo from '../db/repository';
import { storeUnsentTexts, type TextKind } from '../db/unsent';
import type { Id, SceneFieldDef } from '../db/types';
import type { AppState } from '../store/state';
import { captionTexts, entryFieldTexts } from '../bible/actions';
import { updateEntity } from '../bible/rows';
import { normaliseBookContent } from '../compile/settings';
import { updateMatter } from '../matter/repository';
import { updateNote } from '../notes/repository';
import { eventTexts } from '../timeline/repository';
import { normaliseSceneField } from '../planning/fields';
import { sceneFieldTexts } from '../planning/slice';
import { relabelSnapshot } from '../snapshots/repository';
import { sceneWords } from '../editor/content';

/** Plain text columns of one table: `key` names the column, and only the columns listed are written. */
function columns<Row extends object>(keys: readonly string[], get: (id: Id) => Promise<Row | undefined>, update: (id: Id, patch: Partial<Row>) => Promise<unknown>): TextKind {
  return {
    read: async (id, key) => {
      if (!keys.includes(key)) return undefined;
      const v = (await get(id)) as Record<string, unknown> | undefined;
      return typeof v?.[key] === 'string' ? v[key] : undefined;
    },
    write: async (id, key, text) => {
      if (keys.includes(key)) await update(id, { [key]: text } as Partial<Row>);
    },
  };
}

const partTitles: TextKind = {
  read: async (id) => (await database().parts.get(id))?.title,
  write: (id, _key, title) => repo.updatePart(id, { title }),
};

/** The word target, typed as digits and stored as a number. */
const targetWords: TextKind = {
  read: async (id) => {
    const n = (await database().projects.get(id))?.targetWords;
    return n === undefined ? undefined : String(n);
  },
  write: (id, _key, text) => repo.updateProject(id, { targetWords: Number(text) || 0 }),
};

/** The project's book content texts (headings), as the book look stores them. */
const bookContentTexts: TextKind = {
  read: async (id, key) => {
    const row = await database().projects.get(id);
    const v = row && (normaliseBookContent(row.bookContent) as unknown as Record<string, unknown>)[key];
    return typeof v === 'string' ? v : undefined;
  },
  write: async (id, key, text) => {
    const row = await database().projects.get(id);
    if (row) await repo.updateProject(id, { bookContent: { ...row.bookContent, [key]: text } });
  },
};

/** A scene field's name or its choices (one a line), keyed "label:" or "options:" and the field's id. */
const sceneFieldDefTexts: TextKind = {
  read: async (projectId, key) => {
    const [what, fieldId] = [key.slice(0, key.indexOf(':')), key.slice(key.indexOf(':') + 1)];
    const def = (await database().projects.get(projectId))?.sceneFields?.find((f) => f.id === fieldId);
    if (!def) return undefined;
    return what === 'label' ? def.label : what === 'options' ? (def.options ?? []).join('\n') : undefined;
  },
  write: async (projectId, key, text) => {
    const [what, fieldId] = [key.slice(0, key.indexOf(':')), key.slice(key.indexOf(':') + 1)];
    const row = await database().projects.get(projectId);
    const list = row?.sceneFields;
    if (!list || (what !== 'label' && what !== 'options')) return;
    const patch: Partial<SceneFieldDef> = what === 'label' ? { label: text } : { options: text.split('\n') };
    const sceneFields = list.map((f) => (f.id === fieldId ? normaliseSceneField({ ...f, ...patch }) : f));
    await repo.updateProject(projectId, { sceneFields });
  },
};

export const liveTextKinds: Record<string, TextKind> = {
  event: eventTexts,
  entryField: entryFieldTexts,
  caption: captionTexts,
  sceneField: sceneFieldTexts,
  part: partTitles,
  targetWords,
  scene: columns(['title', 'synopsis', 'pov'], repo.getScene, repo.updateScene),
  chapter: columns(['title'], (id) => database().chapters.get(id), repo.updateChapter),
  entry: columns(['role', 'summary'], (id) => database().entities.get(id), updateEntity),
  matter: columns(['title'], repo.getMatter, updateMatter),
  note: columns(['title'], repo.getNote, updateNote),
  project: columns(['title', 'author'], (id) => database().projects.get(id), repo.updateProject),
  bookContent: bookContentTexts,
  sceneFieldDef: sceneFieldDefTexts,
  /** The text of a scene, matter page or note (the key names which) as the editor stores it. */
  document: {
    read: async (id, key) => (key === 'scene' ? await repo.getScene(id) : key === 'matter' ? await repo.getMatter(id) : key === 'note' ? await repo.getNote(id) : undefined)?.content,
    write: async (id, key, text) => {
      if (key === 'scene') await repo.updateScene(id, { content: text, wordCount: sceneWords(JSON.parse(text)) });
      else if (key === 'matter') await updateMatter(id, { content: text });
      else if (key === 'note') await updateNote(id, { content: text });
    },
  },
  copyLabel: {
    read: async (id) => (await database().snapshots.get(id))?.label,
    write: (id, _key, text) => relabelSnapshot(id, text.trim()),
  },
};

/** Stores the texts the last page kept for the next start; gives the projects they went into (never fails). */
export const storeLastPageTexts = (): Promise<Id[]> => storeUnsentTexts(liveTextKinds).catch(() => []);

/**
 * The first load: texts the last page kept go in first, so the writer sees them; each project they went
 * into is marked as holding changes its folder does not (`markUnsaved`), and the open project shows it
 * only when it is one of them.
 */
export async function loadWithLastPageTexts(app: () => Pick<AppState, 'load' | 'markDirty' | 'currentProjectId'>, markUnsaved: (projectId: Id) => void): Promise<void> {
  const projects = await storeLastPageTexts();
  for (const id of projects) markUnsaved(id);
  await app().load();
  const open = app().currentProjectId;
  if (open && projects.includes(open)) app().markDirty();
}
