// Keeps the editor's search highlights in step with the store.
import { useEffect, useRef } from 'react';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { useApp } from '../store';
import { searchPattern } from './pattern';
import { documentOccurrences, searchHighlightKey, type HighlightRequest } from './highlight';

/** Redraws the highlights when the search or the document changes, and moves the caret to a chosen occurrence. */
export function useSearchHighlight(editor: Editor | null, shownId: string, content: string | null) {
  const rail = useApp((s) => s.rail);
  const query = useApp((s) => s.searchQuery);
  const caseSensitive = useApp((s) => s.searchCaseSensitive);
  const wholeWord = useApp((s) => s.searchWholeWord);
  const active = useApp((s) => s.activeMatch);
  const handled = useRef<number | null>(null);
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const on = rail === 'search' || rail === 'spelling';
    const pattern = (on && searchPattern(query, caseSensitive, wholeWord)) || null;
    const here = active && active.documentId === shownId ? active : null;
    const request: HighlightRequest = { pattern, active: here ? here.index : null };
    // An empty change, kept out of the undo history; none when the highlights already answer the
    // request (an autosave alone changes `content`, and the plugin redraws on the typing itself).
    const now = searchHighlightKey.getState(editor.state);
    const same = now !== undefined && now.active === request.active && samePattern(now.pattern, pattern);
    if (!same) editor.view.dispatch(editor.state.tr.setMeta(searchHighlightKey, request).setMeta('addToHistory', false));
    if (!pattern || !here || handled.current === here.nonce) return;
    handled.current = here.nonce;
    const hit = documentOccurrences(editor.state.doc, pattern)[here.index];
    if (!hit) return;
    const tr = editor.state.tr.setSelection(TextSelection.create(editor.state.doc, hit.from)).scrollIntoView();
    editor.view.dispatch(tr.setMeta('addToHistory', false));
  }, [editor, shownId, content, rail, query, caseSensitive, wholeWord, active]);
}

const samePattern = (a: RegExp | null, b: RegExp | null) => a === b || (a !== null && b !== null && a.source === b.source && a.flags === b.flags);
