// Following the store's current document: a switch saves the waiting typing to the document being left
// and loads the new one with a fresh undo history; a change stored from elsewhere (undo, replace) reloads
// the shown document, unless the writer has typed since.
import { useEffect, type MutableRefObject } from 'react';
import type { Editor } from '@tiptap/react';
import { EditorState, Selection, TextSelection } from '@tiptap/pm/state';
import { Fragment, type Node as PMNode } from '@tiptap/pm/model';
import { getApp } from '../store';
import { MISFIT_NOTICE, loadDocument } from './content';
import type { DocumentKind, Session, Shown } from './saving';
import { scrollingBox } from '../ui/scrolling';
import { TARGET_SHARE } from './typewriter';

/** A document that ends with a picture or a rule gets its trailing paragraph when it is loaded. */
export function withTrailingParagraph(doc: PMNode): PMNode {
  if (doc.lastChild?.type.name === 'paragraph') return doc;
  return doc.copy(doc.content.append(Fragment.from(doc.type.schema.nodes.paragraph.create())));
}

/**
 * Where the caret goes in a document just opened: in its first text, even when a picture comes first
 * (a picture selected on opening is not where the writer means to type).
 */
export function startSelection(doc: PMNode): Selection {
  return Selection.findFrom(doc.resolve(0), 1, true) ?? Selection.atStart(doc);
}

/** Replaces the editor's document, with a new undo history and the caret at `at` or at the start. */
export function replaceDocument(ed: Editor, doc: PMNode, at?: { anchor: number; head: number }): void {
  const full = withTrailingParagraph(doc);
  ed.view.updateState(EditorState.create({ doc: full, plugins: ed.state.plugins, selection: (at && caretIn(full, at)) ?? startSelection(full) }));
}

/** The caret left in each document since the program started, so that going back finds it where it was. */
const carets = new Map<string, { anchor: number; head: number }>();
const caretKey = (shown: Shown) => `${shown.kind}:${shown.id}`;

export function rememberCaret(ed: Editor, shown: Shown | null): void {
  if (!shown || ed.isDestroyed) return;
  const { anchor, head } = ed.state.selection;
  carets.set(caretKey(shown), { anchor, head });
}

/** A remembered caret, as long as it still lands in text of the document (the text may have changed since). */
function caretIn(doc: PMNode, at: { anchor: number; head: number }): Selection | null {
  const size = doc.content.size;
  if (at.anchor > size || at.head > size) return null;
  const sel = TextSelection.between(doc.resolve(at.anchor), doc.resolve(at.head));
  return sel instanceof TextSelection ? sel : null;
}

/** Shows a document just opened from its top, or with its remembered caret on the middle line. */
function scrollOnOpen(ed: Editor, remembered: boolean): void {
  const box = scrollingBox(ed.view.dom, true);
  if (!box) return;
  if (!remembered) {
    box.scrollTop = 0;
    return;
  }
  const caret = ed.view.coordsAtPos(ed.state.selection.head);
  const y = (caret.top + caret.bottom) / 2 - box.getBoundingClientRect().top;
  box.scrollTop = Math.max(0, box.scrollTop + y - TARGET_SHARE * box.clientHeight);
}

/** Loads a document without counting an edit; a fresh load also starts a new undo history. */
function load(ed: Editor, session: Session, stored: string, fresh: boolean) {
  const { doc, fitted } = loadDocument(ed.schema, stored);
  if (fresh) {
    const at = session.shown ? carets.get(caretKey(session.shown)) : undefined;
    replaceDocument(ed, doc, at);
    scrollOnOpen(ed, at !== undefined && ed.state.selection instanceof TextSelection && ed.state.selection.anchor === at.anchor);
  } else ed.commands.setContent(doc.toJSON(), { emitUpdate: false });
  if (!fitted) getApp().setNotice(MISFIT_NOTICE);
  session.misfit = fitted ? null : { id: session.shown?.id ?? '', content: stored };
}

export const shownOfKey = (shownKey: string): Shown | null => {
  const sep = shownKey.indexOf(':');
  return shownKey ? { kind: shownKey.slice(0, sep) as DocumentKind, id: shownKey.slice(sep + 1) } : null;
};

export function useShownDocument(
  editor: Editor | null,
  session: MutableRefObject<Session>,
  shownKey: string,
  content: string | null,
  save: (ed: Editor) => Promise<void>,
  setSaved: (saved: boolean) => void,
) {
  useEffect(() => {
    if (!editor) return;
    const s = session.current;
    const target = shownOfKey(shownKey);
    if (!target || !s.shown || s.shown.id !== target.id) {
      if (s.timer !== undefined) void save(editor);
      rememberCaret(editor, s.shown);
      s.shown = target;
      s.misfit = null;
      if (!target || content === null) return;
      load(editor, s, content, true);
      s.loaded = content;
      s.savedEdits = s.edits;
      setSaved(true);
      if (s.focusOnOpen) {
        s.focusOnOpen = false;
        editor.commands.focus(undefined, { scrollIntoView: false });
      }
      return;
    }
    if (content === null || content === s.loaded || content === s.inFlight || s.edits !== s.savedEdits) return;
    load(editor, s, content, false);
    s.loaded = content;
    setSaved(true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, shownKey, content]);
}
