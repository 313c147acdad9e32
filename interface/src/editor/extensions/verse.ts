// A poem or song: one block whose lines are hard breaks, set without first-line indent.
import { Node, mergeAttributes } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';

export interface VerseOptions {
  /**
   * Attributes added to the rendered element.
   * @default { class: 'verse' }
   */
  HTMLAttributes: Record<string, unknown>;
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    verse: {
      /** Turns the current block into a verse, or a verse back into a paragraph. */
      toggleVerse: () => ReturnType;
    };
  }
}

export const Verse = Node.create<VerseOptions>({
  name: 'verse',
  group: 'block',
  content: 'inline*',
  defining: true,

  addOptions() {
    return { HTMLAttributes: { class: 'verse' } };
  },

  parseHTML() {
    return [
      { tag: 'p.verse', priority: 60 },
      { tag: 'div.verse', priority: 60 },
    ];
  },

  renderHTML({ HTMLAttributes }) {
    return ['p', mergeAttributes(this.options.HTMLAttributes, HTMLAttributes), 0];
  },

  addCommands() {
    return {
      toggleVerse:
        () =>
        ({ commands }) =>
          commands.toggleNode(this.name, 'paragraph'),
    };
  },

  addKeyboardShortcuts() {
    return {
      'Mod-Alt-v': () => this.editor.commands.toggleVerse(),
      Enter: () => {
        const { state, view } = this.editor;
        const { selection } = state;
        const { $from, empty } = selection;
        if ($from.parent.type.name !== this.name) return false;
        const verse = $from.parent;
        const atEnd = empty && $from.parentOffset === verse.content.size;
        // Enter twice at the end leaves the verse: the break typed first is taken back.
        if (atEnd && verse.lastChild?.type.name === 'hardBreak') {
          const after = $from.after();
          const paragraph = state.schema.nodes.paragraph.create();
          const tr = state.tr.delete($from.pos - 1, $from.pos);
          const insertAt = tr.mapping.map(after);
          tr.insert(insertAt, paragraph);
          tr.setSelection(TextSelection.create(tr.doc, insertAt + 1));
          view.dispatch(tr.scrollIntoView());
          return true;
        }
        return this.editor.commands.setHardBreak();
      },
    };
  },
});
