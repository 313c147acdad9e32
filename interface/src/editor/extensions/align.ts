// Centred and ranged-right paragraphs; null is the body's own setting.
import { Extension } from '@tiptap/core';

export type Alignment = 'center' | 'right';

export interface AlignOptions {
  /**
   * Node types that carry the attribute.
   * @default ['paragraph']
   */
  types: string[];
  /**
   * The values the attribute may hold; anything else reads as null.
   * @default ['center', 'right']
   */
  alignments: Alignment[];
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    align: {
      /** Sets the alignment of the selected paragraphs, or clears it when they already have it. */
      toggleAlign: (value: Alignment) => ReturnType;
    };
  }
}

export const Align = Extension.create<AlignOptions>({
  name: 'align',

  addOptions() {
    return { types: ['paragraph'], alignments: ['center', 'right'] };
  },

  addGlobalAttributes() {
    return [
      {
        types: this.options.types,
        attributes: {
          align: {
            default: null,
            parseHTML: (element: HTMLElement) => {
              const value = element.style.textAlign;
              return (this.options.alignments as string[]).includes(value) ? value : null;
            },
            renderHTML: (attributes: Record<string, unknown>) =>
              attributes.align ? { style: `text-align: ${String(attributes.align)}` } : {},
          },
        },
      },
    ];
  },

  addCommands() {
    return {
      toggleAlign:
        (value) =>
        ({ state, tr, dispatch }) => {
          const { from, to } = state.selection;
          const targets: { pos: number; align: unknown }[] = [];
          state.doc.nodesBetween(from, to, (node, pos) => {
            if (this.options.types.includes(node.type.name)) targets.push({ pos, align: node.attrs.align });
          });
          if (targets.length === 0) return false;
          const next = targets.every((t) => t.align === value) ? null : value;
          if (dispatch) for (const t of targets) tr.setNodeAttribute(t.pos, 'align', next);
          return true;
        },
    };
  },
});
