// The document a kept copy is taken of: the note on the research rail, else the matter page in hand,
// else the scene in hand.
import { findById, findScene } from '../store/selectors';
import type { AppData } from '../store/state';
import type { SnapshotTarget } from './repository';

type TargetState = Pick<AppData, 'rail' | 'notes' | 'selectedNoteId' | 'matter' | 'selectedMatterId' | 'manuscript' | 'selectedSceneId'>;

export function snapshotTarget(s: TargetState): SnapshotTarget | null {
  if (s.rail === 'research') {
    const note = findById(s.notes, s.selectedNoteId);
    return note ? { id: note.id, title: note.title, content: note.content, kind: 'note' } : null;
  }
  const page = findById(s.matter, s.selectedMatterId);
  if (page) return { id: page.id, title: page.title, content: page.content, kind: 'matter' };
  const scene = findScene(s.manuscript, s.selectedSceneId);
  return scene ? { id: scene.id, title: scene.title, content: scene.content, kind: 'scene' } : null;
}
