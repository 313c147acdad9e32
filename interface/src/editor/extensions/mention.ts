// The mark that ties a stretch of text to a story-bible entry. Typing at its end does not extend it.
import { Mark, mergeAttributes } from '@tiptap/core';

export interface MentionOptions {
  /**
   * Attributes added to the rendered span.
   * @default { class: 'mention' }
   */
  HTMLAttributes: Record<string, unknown>;
}

export const Mention = Mark.create<MentionOptions>({
  name: 'mention',
  inclusive: false,
  excludes: '_',

  addOptions() {
    return { HTMLAttributes: { class: 'mention' } };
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
});
