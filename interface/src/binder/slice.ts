// The store's actions for the manuscript's parts, chapters and scenes: adding, changing, removing,
// moving, splitting and merging, each an undo step where it can be undone.
import * as repo from '../db/repository';
import type { ChapterRow, Id, PartRow, SceneRow, SceneStatus } from '../db/types';
import { keepSnapshot } from '../snapshots/repository';
import { patchAction, quoted, type SliceKit } from '../store/kit';

export interface ManuscriptActions {
  addPart(title?: string): Promise<void>;
  patchPart(id: Id, patch: Partial<PartRow>): Promise<void>;
  removePart(id: Id): Promise<void>;
  addChapter(partId: Id): Promise<void>;
  renameChapter(id: Id, title: string): Promise<void>;
  patchChapter(id: Id, patch: Partial<ChapterRow>): Promise<void>;
  removeChapter(id: Id): Promise<void>;
  moveChapter(id: Id, partId: Id, index: number): Promise<void>;
  addScene(chapterId: Id): Promise<void>;
  renameScene(id: Id, title: string): Promise<void>;
  patchScene(id: Id, patch: Partial<SceneRow>): Promise<void>;
  setStatus(id: Id, status: SceneStatus): Promise<void>;
  removeScene(id: Id): Promise<void>;
  moveScene(id: Id, chapterId: Id, index: number): Promise<void>;
  splitScene(id: Id, patch: Partial<SceneRow>, second: repo.SecondScene): Promise<void>;
  mergeScene(id: Id): Promise<void>;
}

export function manuscriptActions(kit: SliceKit): ManuscriptActions {
  const { get, set, commit, commitRows, undoable, closeCopiesTab } = kit;
  const patchPart = patchAction<PartRow>(kit, repo.updatePart, 'parts');
  const patchChapter = patchAction<ChapterRow>(kit, repo.updateChapter, 'chapters');
  const patchScene = patchAction<SceneRow>(kit, repo.updateScene, 'scenes');
  return {

    async addPart(title) {
      const projectId = get().currentProjectId;
      if (!projectId) return;
      const id = await repo.createPart(projectId, title);
      await commit();
      await undoable('new part', () => repo.deletePartRow(id), async () => [
        await repo.capturePart(id),
      ]);
    },

    patchPart,

    async removePart(id) {
      const capture = await repo.capturePart(id);
      await repo.deletePart(id);
      await commit();
      if (capture) await undoable(`deleting ${quoted(capture.part.title)}`, () => repo.restorePart(capture), () => repo.capturePart(id));
    },

    async addChapter(partId) {
      const projectId = get().currentProjectId;
      if (!projectId) return;
      const id = await repo.createChapter(projectId, partId);
      await commit();
      await undoable('new chapter', () => repo.deleteChapterRow(id), () => repo.captureChapter(id));
    },

    renameChapter: (id, title) => patchChapter(id, { title }),
    patchChapter,

    async removeChapter(id) {
      const capture = await repo.captureChapter(id);
      await repo.deleteChapter(id);
      await commit();
      if (capture) await undoable(`deleting ${quoted(capture.chapter.title)}`, () => repo.restoreChapter(capture), () => repo.captureChapter(id));
    },

    async moveChapter(id, partId, index) {
      const chapter = get().manuscript?.parts.flatMap((p) => p.chapters).find((c) => c.id === id);
      const parts = [chapter?.partId ?? partId, partId];
      const before = await repo.captureChapterOrder(parts);
      await repo.reorderChapter(id, partId, index);
      await commit();
      await undoable('moving a chapter', () => repo.restoreChapterOrder(before), () => repo.captureChapterOrder(parts));
    },

    async addScene(chapterId) {
      const projectId = get().currentProjectId;
      if (!projectId) return;
      const id = await repo.createScene(projectId, chapterId);
      await commit();
      set({ selectedSceneId: id, selectedMatterId: null, ...closeCopiesTab() });
      await undoable('new scene', () => repo.deleteSceneRow(id), () => repo.getScene(id));
    },

    renameScene: (id, title) => patchScene(id, { title }),
    patchScene,

    async setStatus(id, status) {
      await repo.setSceneStatus(id, status);
      await commitRows({ scenes: [id] });
    },

    async removeScene(id) {
      const row = await repo.getScene(id);
      await repo.deleteScene(id);
      if (get().selectedSceneId === id) set({ selectedSceneId: null });
      await commit();
      if (row) await undoable(`deleting ${quoted(row.title)}`, () => repo.putScene(row), () => repo.getScene(id));
    },

    async moveScene(id, chapterId, index) {
      const row = await repo.getScene(id);
      if (!row) return;
      const chapters = [row.chapterId, chapterId];
      const before = await repo.captureSceneOrder(chapters);
      await repo.reorderScene(id, chapterId, index);
      await commit();
      await undoable('moving a scene', () => repo.restoreSceneOrder(before), () => repo.captureSceneOrder(chapters));
    },

    async splitScene(id, patch, second) {
      const row = await repo.getScene(id);
      if (row) await keepSnapshot(row.projectId, { id: row.id, title: row.title, content: row.content, kind: 'scene' }, 'Before splitting', true);
      const newId = await repo.splitSceneRow(id, patch, second);
      if (!newId) return;
      await commit();
      set({ selectedSceneId: newId, selectedMatterId: null, ...closeCopiesTab() });
      await undoable(
        'split',
        async () => void (await repo.mergeSceneRow(newId)),
        async () => [await repo.getScene(id), await repo.getScene(newId)],
      );
    },

    async mergeScene(id) {
      const chapterScenes = get().manuscript?.parts.flatMap((p) => p.chapters).find((c) => c.scenes.some((s) => s.id === id))?.scenes ?? [];
      const position = chapterScenes.findIndex((s) => s.id === id);
      const merged = await repo.getScene(id);
      const aboveBefore = position > 0 ? await repo.getScene(chapterScenes[position - 1].id) : undefined;
      const aboveId = await repo.mergeSceneRow(id);
      if (!aboveId) {
        set({ notice: 'This is the first scene in its chapter — there is nothing above it.' });
        return;
      }
      await commit();
      set({ selectedSceneId: aboveId, selectedMatterId: null, ...closeCopiesTab() });
      const above = aboveBefore?.id === aboveId ? aboveBefore : await repo.getScene(aboveId);
      if (!merged || !above) return;
      await undoable(
        'merge',
        async () =>
          void (await repo.splitSceneRow(
            aboveId,
            { content: above.content, wordCount: above.wordCount },
            { title: merged.title, content: merged.content, wordCount: merged.wordCount },
          )),
        () => repo.getScene(aboveId),
      );
    },
  };
}
