// The shown document's saving: typing marks it unsaved and saves it 600 ms after the last keystroke; a
// save in flight is kept so a flush can wait for it, and a document that did not fit the editor is kept
// as a copy before its first save.
import { useRef } from 'react';
import type { Editor } from '@tiptap/react';
import { findById, findScene, getApp } from '../store';
import { keepSnapshot } from '../snapshots/repository';
import { sceneWords } from './content';

export const SAVE_DELAY_MS = 600;

export type DocumentKind = 'scene' | 'matter' | 'note';
export interface Shown {
  kind: DocumentKind;
  id: string;
}

/** Editor-side record of the shown document, kept out of React so a keystroke re-renders nothing. */
export interface Session {
  shown: Shown | null;
  /** The stored text the editor last loaded or saved. */
  loaded: string;
  inFlight: string | null;
  edits: number;
  savedEdits: number;
  timer: ReturnType<typeof setTimeout> | undefined;
  saving: Promise<void> | null;
  /** The stored text of a shown document that did not fit, kept as a copy before its first save. */
  misfit: { id: string; content: string } | null;
  /** The next document opened takes the keyboard (the scene a split has just made). */
  focusOnOpen?: boolean;
}

/** A copy of stored text that did not fit the editor, taken before the plain version replaces it. */
async function keepMisfitCopy(target: Shown, content: string): Promise<void> {
  const app = getApp();
  const row =
    target.kind === 'scene' ? findScene(app.manuscript, target.id) : target.kind === 'matter' ? findById(app.matter, target.id) : findById(app.notes, target.id);
  if (!row || !app.currentProjectId) return;
  await keepSnapshot(app.currentProjectId, { id: target.id, title: row.title, content, kind: target.kind }, 'Before opening as plain paragraphs', true);
}

export function useDocumentSaving(setSaved: (saved: boolean) => void) {
  const session = useRef<Session>({ shown: null, loaded: '', inFlight: null, edits: 0, savedEdits: 0, timer: undefined, saving: null, misfit: null });

  const saveNow = async (ed: Editor) => {
    const s = session.current;
    clearTimeout(s.timer);
    s.timer = undefined;
    const target = s.shown;
    if (!target) return;
    const json = ed.getJSON();
    const stored = JSON.stringify(json);
    const editsAt = s.edits;
    s.inFlight = stored;
    try {
      const app = getApp();
      if (s.misfit?.id === target.id) await keepMisfitCopy(target, s.misfit.content);
      if (s.misfit?.id === target.id) s.misfit = null;
      if (target.kind === 'scene') await app.patchScene(target.id, { content: stored, wordCount: sceneWords(json) });
      else if (target.kind === 'matter') await app.patchMatter(target.id, { content: stored });
      else await app.patchNote(target.id, { content: stored });
    } catch (e) {
      // The state stays at "Saving…" until a later save succeeds.
      console.warn('Could not save the document:', e);
      return;
    } finally {
      if (s.inFlight === stored) s.inFlight = null;
    }
    if (s.shown?.id !== target.id) return;
    s.loaded = stored;
    s.savedEdits = editsAt;
    if (s.edits === editsAt) setSaved(true);
  };

  /** Saves now; the save under way is kept, so a flush can wait for it. */
  const save = (ed: Editor) => {
    const run = saveNow(ed);
    session.current.saving = run;
    void run.finally(() => {
      if (session.current.saving === run) session.current.saving = null;
    });
    return run;
  };

  /** A keystroke changed the text: unsaved until the pause after the last one. */
  const typed = (ed: Editor) => {
    const s = session.current;
    s.edits++;
    setSaved(false);
    clearTimeout(s.timer);
    s.timer = setTimeout(() => void save(ed), SAVE_DELAY_MS);
  };

  /** Writes waiting typing now, or waits for the save already under way. */
  const flush = async (ed: Editor) => {
    if (session.current.timer !== undefined) await save(ed);
    else await session.current.saving;
  };

  /** The text now in the editor counts as saved (after a load or a split that stored it). */
  const markLoaded = (stored: string) => {
    const s = session.current;
    clearTimeout(s.timer);
    s.timer = undefined;
    s.loaded = stored;
    s.savedEdits = s.edits;
    setSaved(true);
  };

  return { session, save, typed, flush, markLoaded };
}
