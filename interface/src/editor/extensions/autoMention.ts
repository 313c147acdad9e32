// Automatic linking: typing a boundary character right after a known name marks the name as a mention.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { AFTER_TERM, matchTermBefore, type MentionTerm } from '../../bible/mentions';

export interface AutoMentionOptions {
  /**
   * The names and aliases to link, longest first; asked afresh at every boundary character.
   * @default () => []
   */
  terms: () => MentionTerm[];
  /**
   * Whether linking is switched on.
   * @default () => true
   */
  enabled: () => boolean;
}

export const autoMentionKey = new PluginKey('autoMention');

// The typographic substitution would have curled a quote typed after a letter; the quote this
// handler inserts itself is curled the same way.
const closingQuote: Record<string, string> = { '"': '\u201d', "'": '\u2019' };

export const AutoMention = Extension.create<AutoMentionOptions>({
  name: 'autoMention',
  // Before the input rules, so the typed character that ends a name is seen here first.
  priority: 1000,

  addOptions() {
    return { terms: () => [], enabled: () => true };
  },

  addProseMirrorPlugins() {
    const { options } = this;
    return [
      new Plugin({
        key: autoMentionKey,
        props: {
          handleTextInput(view, from, to, text) {
            if (text.length !== 1 || !AFTER_TERM.has(text) || !options.enabled()) return false;
            const mention = view.state.schema.marks.mention;
            if (!mention) return false;
            const $from = view.state.doc.resolve(from);
            if (!$from.parent.isTextblock) return false;
            const terms = options.terms();
            if (terms.length === 0) return false;
            // Only the stretch before the caret that the longest term and its preceding character can cover.
            const longest = terms[0].text.length;
            const offset = $from.parentOffset;
            const sliceStart = Math.max(0, offset - longest - 1);
            const before = $from.parent.textBetween(sliceStart, offset, undefined, '\ufffc');
            const match = matchTermBefore(before, terms);
            if (!match || (match.start === 0 && sliceStart > 0)) return false;
            const start = $from.start() + sliceStart + match.start;
            const end = $from.start() + offset;
            const { state } = view;
            const marks = mention.removeFromSet(state.storedMarks ?? $from.marks());
            const tr = state.tr
              .removeMark(start, end, mention)
              .addMark(start, end, mention.create({ entityId: match.entityId, entityType: match.entityType }))
              .replaceWith(from, to, state.schema.text(closingQuote[text] ?? text, marks))
              .setStoredMarks(null);
            view.dispatch(tr.scrollIntoView());
            return true;
          },
        },
      }),
    ];
  },
});
