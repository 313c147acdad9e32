// Search hits drawn in the editor: every occurrence of the store's query while the Search or
// Spelling rail is open, the active one outlined, and the caret brought to it when it is chosen.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { Node as PMNode } from '@tiptap/pm/model';
import { eachMatch } from './pattern';
import './highlight.css';

interface HighlightState {
  pattern: RegExp | null;
  active: number | null;
  decorations: DecorationSet;
}
export interface HighlightRequest {
  pattern: RegExp | null;
  active: number | null;
}

export const searchHighlightKey = new PluginKey<HighlightState>('searchHighlight');

/** Start and end of each occurrence, text node by text node in document order. */
export function documentOccurrences(doc: PMNode, pattern: RegExp): { from: number; to: number }[] {
  const out: { from: number; to: number }[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    eachMatch(node.text, pattern, (index, length) => out.push({ from: pos + index, to: pos + index + length }));
  });
  return out;
}

function decorate(doc: PMNode, pattern: RegExp | null, active: number | null): HighlightState {
  if (!pattern) return { pattern, active, decorations: DecorationSet.empty };
  const decorations = documentOccurrences(doc, pattern).map((o, i) =>
    Decoration.inline(o.from, o.to, { class: i === active ? 'search-hit is-active' : 'search-hit' }),
  );
  return { pattern, active, decorations: DecorationSet.create(doc, decorations) };
}

export const SearchHighlight = Extension.create({
  name: 'searchHighlight',
  addProseMirrorPlugins() {
    return [
      new Plugin<HighlightState>({
        key: searchHighlightKey,
        state: {
          init: () => ({ pattern: null, active: null, decorations: DecorationSet.empty }),
          apply(tr, old, _before, state) {
            const request = tr.getMeta(searchHighlightKey) as HighlightRequest | undefined;
            if (request) return decorate(state.doc, request.pattern, request.active);
            if (tr.docChanged && old.pattern) return decorate(state.doc, old.pattern, old.active);
            return old;
          },
        },
        props: {
          decorations: (state) => searchHighlightKey.getState(state)?.decorations,
        },
      }),
    ];
  },
});
