// A poem or song: one block whose lines are hard breaks, set without first-line indent.
import { Node, mergeAttributes } from '@tiptap/core';
import { TextSelection, type EditorState } from '@tiptap/pm/state';
import type { Node as PMNode, NodeType } from '@tiptap/pm/model';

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

/**
 * Lines chosen across several paragraphs become one stanza, as typing them inside a verse does: the
 * paragraphs' text joined by line breaks. Null when the selection is not two or more plain paragraphs side
 * by side.
 */
function versesFromParagraphs(state: EditorState, verse: NodeType): { from: number; to: number; verse: PMNode } | null {
  const { $from, $to } = state.selection;
  if ($from.depth < 1 || $from.sameParent($to)) return null;
  const container = $from.node($from.depth - 1);
  if ($to.depth !== $from.depth || $to.node($to.depth - 1) !== container) return null;
  const first = $from.index($from.depth - 1);
  const last = $to.index($to.depth - 1);
  const paragraph = state.schema.nodes.paragraph;
  const hardBreak = state.schema.nodes.hardBreak;
  if (!hardBreak) return null;
  const inline: PMNode[] = [];
  for (let i = first; i <= last; i++) {
    const block = container.child(i);
    if (block.type !== paragraph) return null;
    if (i > first) inline.push(hardBreak.create());
    block.content.forEach((n) => inline.push(n));
  }
  const from = $from.before($from.depth);
  const to = $to.after($to.depth);
  return { from, to, verse: verse.create(null, inline) };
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
        ({ state, tr, dispatch, commands }) => {
          const merged = versesFromParagraphs(state, this.type);
          if (!merged) return commands.toggleNode(this.name, 'paragraph');
          if (dispatch) {
            tr.replaceWith(merged.from, merged.to, merged.verse);
            tr.setSelection(TextSelection.create(tr.doc, merged.from + 1, merged.from + merged.verse.nodeSize - 1));
          }
          return true;
        },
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
