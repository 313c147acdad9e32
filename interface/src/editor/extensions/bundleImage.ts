// A picture of the project placed in the text as one unit: selected, dragged and deleted whole.
import { Node, mergeAttributes, type NodeViewRenderer } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';

export const placements = ['small', 'half', 'full', 'page', 'wrapLeft', 'wrapRight'] as const;
export type Placement = (typeof placements)[number];

export const placementLabels: Record<Placement, string> = {
  small: 'Small',
  half: 'Half the measure',
  full: 'The full measure',
  page: 'Its own page',
  wrapLeft: 'Text wraps, picture left',
  wrapRight: 'Text wraps, picture right',
};

export type ResolutionGrade = 'good' | 'low' | 'poor' | 'vector';
export interface ResolutionNote {
  text: string;
  grade: ResolutionGrade;
}

export interface BundleImageOptions {
  /**
   * Attributes added to the rendered image element.
   * @default {}
   */
  HTMLAttributes: Record<string, unknown>;
  /**
   * Draws the block on screen; without one it is a plain image element.
   * @default null
   */
  nodeView: NodeViewRenderer | null;
  /**
   * Gives the print-resolution verdict of a picture at a placement.
   * @default null
   */
  describeResolution: ((name: string, placement: Placement) => Promise<ResolutionNote | null>) | null;
}

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    bundleImage: {
      /**
       * Inserts a picture block at the selection and puts the caret at the start of the text block after
       * it (a new paragraph when none follows), so the next key types there rather than replacing it.
       */
      insertBundleImage: (attrs: { name: string; alt?: string; placement?: Placement }) => ReturnType;
    };
  }
}

const asPlacement = (value: unknown): Placement => (placements.includes(value as Placement) ? (value as Placement) : 'full');

export const BundleImage = Node.create<BundleImageOptions>({
  name: 'bundleImage',
  group: 'block',
  atom: true,
  draggable: true,
  selectable: true,

  addOptions() {
    return { HTMLAttributes: {}, nodeView: null, describeResolution: null };
  },

  addAttributes() {
    return {
      name: {
        default: null,
        parseHTML: (el: HTMLElement) => el.getAttribute('data-name'),
        renderHTML: (attrs: Record<string, unknown>) => (attrs.name ? { 'data-name': String(attrs.name) } : {}),
      },
      alt: {
        default: '',
        parseHTML: (el: HTMLElement) => el.getAttribute('alt') ?? '',
        renderHTML: (attrs: Record<string, unknown>) => ({ alt: String(attrs.alt ?? '') }),
      },
      placement: {
        default: 'full',
        parseHTML: (el: HTMLElement) => asPlacement(el.getAttribute('data-placement')),
        renderHTML: (attrs: Record<string, unknown>) => ({ 'data-placement': asPlacement(attrs.placement) }),
      },
    };
  },

  // Only images that name a project picture are read back; the address itself is never kept.
  parseHTML() {
    return [{ tag: 'img[data-name]' }];
  },

  renderHTML({ HTMLAttributes }) {
    return ['img', mergeAttributes(this.options.HTMLAttributes, HTMLAttributes)];
  },

  renderText() {
    return ' ';
  },

  addCommands() {
    return {
      insertBundleImage:
        (attrs) =>
        ({ tr, state, dispatch }) => {
          const picture = state.schema.nodes[this.name].create({ alt: '', placement: 'full', ...attrs });
          if (!dispatch) return true;
          tr.replaceSelectionWith(picture, false);
          // The same node object lands in the document; find where.
          let at = -1;
          tr.doc.descendants((node, pos) => {
            if (at < 0 && node === picture) at = pos;
            return at < 0;
          });
          if (at < 0) return true;
          const after = at + picture.nodeSize;
          if (!tr.doc.resolve(after).nodeAfter?.isTextblock) tr.insert(after, state.schema.nodes.paragraph.create());
          tr.setSelection(TextSelection.create(tr.doc, after + 1)).scrollIntoView();
          return true;
        },
    };
  },

  addNodeView() {
    return this.options.nodeView;
  },
});
