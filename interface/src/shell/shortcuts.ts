// Window-wide keys: save, undo, find, moving between regions, and leaving focus mode.
import { useEffect } from 'react';
import { projectCommands } from '../project/commands';
import { getApp } from '../store';
import { moveBetweenRegions, trackRegionFocus } from './regions';

type UndoDepth = () => number;
let editorUndoDepth: UndoDepth | null = null;

/** The rich-text editor tells how many steps of its own it can undo while it is mounted. */
export function registerEditorUndo(depth: UndoDepth | null): void {
  editorUndoDepth = depth;
}

/**
 * A text field keeps Ctrl+Z for itself; so does an editable area unless it is the rich-text editor
 * with no undo history of its own, whose Ctrl+Z undoes the last change to the project.
 */
function ownsUndo(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el) return false;
  if (el.tagName === 'TEXTAREA' || el.tagName === 'INPUT') return true;
  if (!el.isContentEditable) return false;
  return editorUndoDepth === null || editorUndoDepth() > 0;
}

export async function saveShortcut(saveAs: boolean) {
  const app = getApp();
  await app.flushStyles();
  const provisional = app.projects.find((p) => p.id === app.currentProjectId)?.provisional;
  if (provisional) {
    if (await projectCommands().saveAs()) await app.keepImport();
  } else if (saveAs) await projectCommands().saveAs();
  else await projectCommands().save();
}

export function useShortcuts() {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const ctrl = e.ctrlKey || e.metaKey;
      const key = e.key.toLowerCase();
      if (ctrl && key === 's') {
        e.preventDefault();
        void saveShortcut(e.shiftKey);
      } else if (ctrl && key === 'z' && !e.shiftKey) {
        if (ownsUndo(e.target)) return;
        e.preventDefault();
        void getApp().undo();
      } else if (ctrl && key === 'f') {
        e.preventDefault();
        getApp().setRail('search');
      } else if (e.key === 'F6' && !ctrl && !e.altKey) {
        e.preventDefault();
        moveBetweenRegions(e.shiftKey);
      } else if (e.key === 'Escape' && getApp().focusMode && !document.querySelector('[role="dialog"]')) {
        getApp().setFocusMode(false);
      }
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('focusin', trackRegionFocus);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('focusin', trackRegionFocus);
    };
  }, []);
}
