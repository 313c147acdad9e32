// A paste or drop that would nest the document past the limit every stored text keeps is refused whole,
// with a notice: cut to fit it would lose the writer's structure silently, and let in whole it would be
// flattened the next time the text is read. Wrapping from the keyboard (a quote in a quote, a list sunk
// into a list) stops at the same limit.
import { Extension } from '@tiptap/core';
import type { Slice } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { ReplaceAroundStep } from '@tiptap/pm/transform';
import type { EditorView } from '@tiptap/pm/view';
import { MOST_NESTING, TOO_DEEP_PASTE, jsonDeeperThan } from '../../db/nesting';

export interface ShallowPasteOptions {
  /** Tells the writer why nothing came in. */
  onRefused: ((message: string) => void) | null;
}

/**
 * Whether the slice, put in at the selection, nests past the limit as stored: a document's JSON nests two
 * levels per node (the node and its content), and the slice's own JSON says how deep it goes.
 */
export function pasteTooDeep(view: EditorView, slice: Slice): boolean {
  const at = view.state.selection.$from.depth;
  return jsonDeeperThan(JSON.stringify(slice.content.toJSON() ?? []), MOST_NESTING - 2 * (at + 1));
}

export const ShallowPaste = Extension.create<ShallowPasteOptions>({
  name: 'shallowPaste',

  addOptions() {
    return { onRefused: null };
  },

  addProseMirrorPlugins() {
    const refuse = (view: EditorView, slice: Slice) => {
      if (!pasteTooDeep(view, slice)) return false;
      this.options.onRefused?.(TOO_DEEP_PASTE);
      return true;
    };
    return [
      new Plugin({
        key: new PluginKey('shallowPaste'),
        props: {
          handlePaste: (view, _event, slice) => refuse(view, slice),
          handleDrop: (view, _event, slice) => refuse(view, slice),
        },
        // Only steps that wrap or lift content can deepen it; typing never does, so it is never measured.
        filterTransaction: (tr) =>
          !tr.steps.some((step) => step instanceof ReplaceAroundStep) || !jsonDeeperThan(JSON.stringify(tr.doc.toJSON()), MOST_NESTING),
      }),
    ];
  },
});
