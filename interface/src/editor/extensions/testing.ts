// Test support for the editor's extensions.
import type { Editor } from '@tiptap/core';

/** Types as the keyboard does: each character offered to the input rules, else inserted. */
export function type(ed: Editor, text: string) {
  for (const ch of text) {
    const { from, to } = ed.state.selection;
    const handled = ed.view.someProp('handleTextInput', (f) => f(ed.view, from, to, ch, () => ed.state.tr.insertText(ch, from, to)));
    if (!handled) ed.view.dispatch(ed.state.tr.insertText(ch, from, to));
  }
}
