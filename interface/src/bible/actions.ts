// The story bible's store actions: its entries, pictures of an entry, relationships, and renaming or deleting an
// entry everywhere its text is linked. Composed into the application store.
import * as repo from './rows';
import type { EntityImage, EntityRow, EntityType, Id, Relationship } from '../db/types';
import { choosePictureFile, importPicture, NO_FOLDER_NOTICE, referencedPictures, removePicture } from '../pictures/store';
import { flushPendingWrites } from '../db/pending';
import type { TextKind } from '../db/unsent';
import type { AppData, AppState } from '../store/state';
import { patchAction, type SliceKit } from '../store/kit';
import { galleryImages, portraitName } from './entries';
import {
  addRelationship,
  deleteEverywhereScenes,
  removeRelationship,
  renameEverywhereScenes,
  restoreEntry,
  restoreRewrittenScenes,
  updateRelationship,
  type NameChange,
  type RewrittenScene,
} from './repository';
import { failureNotice } from '../text/failure';

export interface EntryActions {
  selectEntity(id: Id | null): void;
  /** Creates an entry, with the given name or a free default one, as one undoable step; gives its id. */
  addEntity(type: EntityType, name?: string): Promise<Id | undefined>;
  patchEntity(id: Id, patch: Partial<EntityRow>): Promise<void>;
  removeEntity(id: Id): Promise<void>;
  addField(entityId: Id, group: string, label: string): Promise<void>;
}

export interface BibleActions {
  setPortrait(id: Id): Promise<void>;
  clearPortrait(id: Id): Promise<void>;
  addEntityImage(id: Id): Promise<void>;
  removeEntityImage(id: Id, name: string): Promise<void>;
  setImageCaption(id: Id, name: string, caption: string): Promise<void>;
  setEntityFieldValue(id: Id, fieldId: Id, value: string): Promise<void>;
  addRelation(ownerId: Id, targetId: Id, label: string, inverseLabel: string, note: string): Promise<void>;
  patchRelation(ownerId: Id, relationshipId: Id, patch: Partial<Omit<Relationship, 'id'>>): Promise<void>;
  removeRelation(ownerId: Id, relationshipId: Id): Promise<void>;
  /** Gives the number of scenes whose linked text changed. */
  renameEntityEverywhere(id: Id, change: NameChange): Promise<number>;
  /** Gives the number of scenes whose mentions were unlinked. */
  deleteEntityEverywhere(id: Id): Promise<number>;
}

interface StoreParts {
  get: () => AppState;
  set: (patch: Partial<AppData>) => void;
  /** Reloads the project and marks it changed. */
  commit: () => Promise<void>;
}

const stored = (list: { name: string; caption: string }[]): EntityImage[] => list.map(({ name, caption }) => ({ name, caption }));

// From the stored row: captions or fields typed quickly one after another all stay.
const writeCaption = (id: Id, name: string, caption: string) =>
  repo.modifyEntity(id, (e) => ({
    portraitImage: portraitName(e),
    images: stored(galleryImages(e).map((g) => (g.name === name ? { name, caption } : g))),
  }));
const writeFieldValue = (id: Id, fieldId: Id, value: string) =>
  repo.modifyEntity(id, (e) => ({ fields: e.fields.map((f) => (f.id === fieldId ? { ...f, value } : f)) }));

/** An entry's field values and its pictures' captions, as their live fields store them. */
export const entryFieldTexts: TextKind = {
  read: async (id, fieldId) => (await repo.getEntity(id))?.fields.find((f) => f.id === fieldId)?.value,
  write: writeFieldValue,
};
export const captionTexts: TextKind = {
  read: async (id, name) => {
    const e = await repo.getEntity(id);
    return e && galleryImages(e).find((g) => g.name === name)?.caption;
  },
  write: writeCaption,
};

export function bibleActions({ get, set, commit }: StoreParts): BibleActions {
  const entry = (id: Id) => get().entities.find((e) => e.id === id);

  /** A picture chosen and imported into the project folder, or null when there is none to take. */
  const choosePicture = async (): Promise<string | null> => {
    const { currentProjectId, filePath } = get();
    if (!currentProjectId) return null;
    if (!filePath) {
      set({ notice: NO_FOLDER_NOTICE });
      return null;
    }
    try {
      const path = await choosePictureFile();
      if (!path) return null;
      return await importPicture(currentProjectId, filePath, path);
    } catch (e) {
      set({ notice: failureNotice(e) });
      return null;
    }
  };

  /** Every picture the loaded project names: the cover, the print settings, the story bible and the text. */
  const namedPictures = () => {
    const { manuscript, matter, notes, entities, printStyle } = get();
    const chapters = manuscript?.parts.flatMap((p) => p.chapters) ?? [];
    return referencedPictures({
      project: { coverImage: manuscript?.coverImage, printStyle },
      scenes: chapters.flatMap((c) => c.scenes),
      matter,
      notes,
      entities,
      chapters,
    });
  };

  /** Removes a picture the entry let go of (file and database copy), once the reload shows nothing else names it. */
  const dropPicture = async (name: string | undefined) => {
    const { currentProjectId, filePath } = get();
    if (!name || !currentProjectId || namedPictures().has(name)) return;
    try {
      await removePicture(currentProjectId, filePath, name);
    } catch (e) {
      console.warn('Could not remove a picture:', e);
    }
  };

  /** Undo of a rename or deletion: the scenes only where they still hold what the operation wrote. */
  const undoRewrite = (before: EntityRow, scenes: RewrittenScene[], deleted: boolean) => async () => {
    await flushPendingWrites('editor');
    await restoreRewrittenScenes(scenes);
    await restoreEntry(before, deleted);
  };

  return {
    async setPortrait(id) {
      const e = entry(id);
      if (!e) return;
      const name = await choosePicture();
      if (!name) return;
      // The portrait shown may be the first gallery picture, which leaves the list here.
      const previous = portraitName(e);
      await repo.updateEntity(id, { portraitImage: name, images: stored(galleryImages(e)) });
      await commit();
      await dropPicture(previous);
    },

    async clearPortrait(id) {
      const e = entry(id);
      if (!e) return;
      await repo.updateEntity(id, { portraitImage: undefined, images: stored(galleryImages(e)) });
      await commit();
      await dropPicture(portraitName(e));
    },

    async addEntityImage(id) {
      const e = entry(id);
      if (!e) return;
      const name = await choosePicture();
      if (!name) return;
      const now = entry(id) ?? e;
      await repo.updateEntity(id, { portraitImage: portraitName(now), images: stored([...galleryImages(now), { name, caption: '' }]) });
      await commit();
    },

    async removeEntityImage(id, name) {
      const e = entry(id);
      if (!e) return;
      await repo.updateEntity(id, { portraitImage: portraitName(e), images: stored(galleryImages(e).filter((g) => g.name !== name)) });
      await commit();
      await dropPicture(name);
    },

    async setImageCaption(id, name, caption) {
      await writeCaption(id, name, caption);
      await commit();
    },

    async setEntityFieldValue(id, fieldId, value) {
      await writeFieldValue(id, fieldId, value);
      await commit();
    },

    async addRelation(ownerId, targetId, label, inverseLabel, note) {
      await addRelationship(ownerId, targetId, label, inverseLabel, note);
      await commit();
    },

    async patchRelation(ownerId, relationshipId, patch) {
      await updateRelationship(ownerId, relationshipId, patch);
      await commit();
    },

    async removeRelation(ownerId, relationshipId) {
      await removeRelationship(ownerId, relationshipId);
      await commit();
    },

    async renameEntityEverywhere(id, change) {
      const projectId = get().currentProjectId;
      if (!projectId) return 0;
      await flushPendingWrites('editor');
      const before = await repo.getEntity(id);
      if (!before) return 0;
      const scenes = await renameEverywhereScenes(projectId, id, change);
      await commit();
      get().pushUndo({ label: `renaming ${before.name}`, apply: undoRewrite(before, scenes, false) });
      set({ tabs: get().tabs.map((t) => (t.kind === 'entity' && t.entityId === id ? { ...t, label: change.name } : t)) });
      return scenes.length;
    },

    async deleteEntityEverywhere(id) {
      const projectId = get().currentProjectId;
      if (!projectId) return 0;
      await flushPendingWrites('editor');
      const before = await repo.getEntity(id);
      if (!before) return 0;
      const scenes = await deleteEverywhereScenes(projectId, id);
      if (get().selectedEntityId === id) set({ selectedEntityId: null });
      const { tabs, activeTabId } = get();
      const rest = tabs.filter((t) => !(t.kind === 'entity' && t.entityId === id));
      set({ tabs: rest, activeTabId: rest.some((t) => t.id === activeTabId) ? activeTabId : 'scene' });
      await commit();
      get().pushUndo({ label: `deleting ${before.name}`, apply: undoRewrite(before, scenes, true) });
      return scenes.length;
    },
  };
}

/** Selecting, adding, changing and removing entries. */
export function entryActions(kit: SliceKit): EntryActions {
  const { get, set, commit, commitRows, undoable } = kit;
  return {
    selectEntity: (selectedEntityId) => set({ selectedEntityId }),

    async addEntity(type, name) {
      const projectId = get().currentProjectId;
      if (!projectId) return undefined;
      const id = await repo.createEntity(projectId, type, name);
      await commit();
      set({ selectedEntityId: id });
      await undoable('new entry', () => repo.deleteEntityRow(id), () => repo.getEntity(id));
      return id;
    },

    patchEntity: patchAction<EntityRow>(kit, repo.updateEntity, 'entities'),

    async removeEntity(id) {
      await repo.deleteEntity(id);
      if (get().selectedEntityId === id) set({ selectedEntityId: null });
      await commit();
    },

    async addField(entityId, group, label) {
      await repo.addEntityField(entityId, group, label);
      await commitRows({ entities: [entityId] });
    },
  };
}
