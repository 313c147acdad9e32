// Following the store's current document: a switch saves the waiting typing to the document being left
// and loads the new one with a fresh undo history; a change stored from elsewhere (undo, replace) reloads
// the shown document, unless the writer has typed since.
import { useEffect, type MutableRefObject } from 'react';
import type { Editor } from '@tiptap/react';
import { EditorState } from '@tiptap/pm/state';
import { Fragment, type Node as PMNode } from '@tiptap/pm/model';
import { getApp } from '../store';
import { MISFIT_NOTICE, loadDocument } from './content';
import type { DocumentKind, Session, Shown } from './saving';

/** A document that ends with a picture or a rule gets its trailing paragraph when it is loaded. */
export function withTrailingParagraph(doc: PMNode): PMNode {
  if (doc.lastChild?.type.name === 'paragraph') return doc;
  return doc.copy(doc.content.append(Fragment.from(doc.type.schema.nodes.paragraph.create())));
}

/** Replaces the editor's document, with a new undo history. */
export function replaceDocument(ed: Editor, doc: PMNode): void {
  ed.view.updateState(EditorState.create({ doc: withTrailingParagraph(doc), plugins: ed.state.plugins }));
}

/** Loads a document without counting an edit; a fresh load also starts a new undo history. */
function load(ed: Editor, session: Session, stored: string, fresh: boolean) {
  const { doc, fitted } = loadDocument(ed.schema, stored);
  if (fresh) replaceDocument(ed, doc);
  else ed.commands.setContent(doc.toJSON(), { emitUpdate: false });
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
      s.shown = target;
      s.misfit = null;
      if (!target || content === null) return;
      load(editor, s, content, true);
      s.loaded = content;
      s.savedEdits = s.edits;
      setSaved(true);
      return;
    }
    if (content === null || content === s.loaded || content === s.inFlight || s.edits !== s.savedEdits) return;
    load(editor, s, content, false);
    s.loaded = content;
    setSaved(true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, shownKey, content]);
}
