// A picture of the project placed in the text as one unit: selected, dragged and deleted whole.
import { Node, mergeAttributes, type NodeViewRenderer } from '@tiptap/core';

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
      /** Inserts a picture block at the selection. */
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
        ({ commands }) =>
          commands.insertContent({ type: this.name, attrs: { alt: '', placement: 'full', ...attrs } }),
    };
  },

  addNodeView() {
    return this.options.nodeView;
  },
});
