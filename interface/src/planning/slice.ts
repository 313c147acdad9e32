// The store's actions for scene fields: values on scenes and the project's field definitions.
import * as repo from '../db/repository';
import type { Id, SceneFieldDef } from '../db/types';
import type { SliceKit } from '../store/kit';
import type { TextKind } from '../db/unsent';
import { normaliseSceneField, readFieldValue, withFieldValue } from './fields';

export interface SceneFieldActions {
  setSceneField(sceneId: Id, fieldId: Id, text: string): Promise<void>;
  saveSceneFieldDef(field: SceneFieldDef): Promise<void>;
  removeSceneFieldDef(fieldId: Id): Promise<void>;
}

// Read and written in one transaction, so two quick changes to different fields both stay.
const writeSceneField = (sceneId: Id, fieldId: Id, text: string) =>
  repo.modifyScene(sceneId, (scene) => ({ fields: withFieldValue(scene, fieldId, text) }));

/** A scene's own text fields, as their live fields store them. */
export const sceneFieldTexts: TextKind = {
  read: async (sceneId, fieldId) => {
    const scene = await repo.getScene(sceneId);
    return scene && readFieldValue(scene, { id: fieldId });
  },
  write: writeSceneField,
};

export function sceneFieldActions({ set, get }: SliceKit): SceneFieldActions {
  const reload = async () => {
    await get().load();
    set({ dirty: true });
  };
  const project = () => get().projects.find((p) => p.id === get().currentProjectId);
  return {
    async setSceneField(sceneId, fieldId, text) {
      await writeSceneField(sceneId, fieldId, text);
      await reload();
    },

    async saveSceneFieldDef(field) {
      const current = project();
      if (!current) return;
      const def = normaliseSceneField(field);
      const list = current.sceneFields ?? [];
      const sceneFields = list.some((f) => f.id === def.id) ? list.map((f) => (f.id === def.id ? def : f)) : [...list, def];
      await repo.updateProject(current.id, { sceneFields });
      await reload();
    },

    async removeSceneFieldDef(fieldId) {
      const current = project();
      if (!current) return;
      for (const part of get().manuscript?.parts ?? [])
        for (const chapter of part.chapters)
          for (const { id } of chapter.scenes) {
            const scene = await repo.getScene(id);
            if (!scene?.fields || !(fieldId in scene.fields)) continue;
            const fields = { ...scene.fields };
            delete fields[fieldId];
            await repo.updateScene(scene.id, { fields });
          }
      await repo.updateProject(current.id, { sceneFields: (current.sceneFields ?? []).filter((f) => f.id !== fieldId) });
      await reload();
    },
  };
}
