// Who Ctrl+Z belongs to: a text field, the rich-text editor while it has undo steps of its own, or
// else the project's undo. The editor registers here; the window's keys ask here.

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
export function ownsUndo(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el) return false;
  if (el.tagName === 'TEXTAREA' || el.tagName === 'INPUT') return true;
  if (!el.isContentEditable) return false;
  return editorUndoDepth === null || editorUndoDepth() > 0;
}
