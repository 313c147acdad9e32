// The mark that ties a stretch of text to a story-bible entry. Typing at its end does not extend it.
import { Mark, mergeAttributes } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';

export interface MentionOptions {
  /**
   * Attributes added to the rendered span.
   * @default { class: 'mention' }
   */
  HTMLAttributes: Record<string, unknown>;
  /**
   * Called with the entity id when a mention is clicked.
   * @default null
   */
  onOpen: ((entityId: string) => void) | null;
}

export const Mention = Mark.create<MentionOptions>({
  name: 'mention',
  inclusive: false,
  excludes: '_',

  addOptions() {
    return { HTMLAttributes: { class: 'mention' }, onOpen: null };
  },

  addAttributes() {
    return {
      entityId: {
        default: null,
        parseHTML: (el: HTMLElement) => el.getAttribute('data-entity-id'),
        renderHTML: (attrs: Record<string, unknown>) => (attrs.entityId ? { 'data-entity-id': String(attrs.entityId) } : {}),
      },
      entityType: {
        default: null,
        parseHTML: (el: HTMLElement) => el.getAttribute('data-entity-type'),
        renderHTML: (attrs: Record<string, unknown>) => (attrs.entityType ? { 'data-entity-type': String(attrs.entityType) } : {}),
      },
    };
  },

  parseHTML() {
    return [{ tag: 'span[data-entity-id]' }];
  },

  renderHTML({ HTMLAttributes }) {
    return ['span', mergeAttributes(this.options.HTMLAttributes, HTMLAttributes), 0];
  },

  addProseMirrorPlugins() {
    const { options } = this;
    return [
      new Plugin({
        key: new PluginKey('mentionOpen'),
        props: {
          handleClick(_view, _pos, event) {
            const span = (event.target as HTMLElement | null)?.closest?.('.mention[data-entity-id]');
            const id = span?.getAttribute('data-entity-id');
            if (!id || !options.onOpen) return false;
            options.onOpen(id);
            return false;
          },
        },
      }),
    ];
  },
});
