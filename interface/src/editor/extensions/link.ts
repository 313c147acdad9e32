// Links, with automatic linking of a typed web address asked only when a keystroke could make one. The
// framework's linking combines the steps, maps the changed ranges and reads the text block on every
// change; a keystroke that puts plain letters into one text block (or takes some out) links nothing
// there, so that work is skipped for it.
import { Link as BaseLink } from '@tiptap/extension-link';
import { Plugin, type Transaction } from '@tiptap/pm/state';
import { ReplaceStep } from '@tiptap/pm/transform';

// The framework's own test for the whitespace that ends a word (it links the word before one).
const ENDS_IN_WHITESPACE = /[\0- \xA0\u1680\u180E\u2000-\u2029\u205F\u3000]$/;

/**
 * Whether these transactions are one step that only types or deletes text inside one text block, and
 * the typed text does not end a word: automatic linking has nothing to link or unlink after them.
 */
export function linksNothing(transactions: readonly Transaction[]): boolean {
  const changing = transactions.filter((tr) => tr.steps.length > 0);
  if (changing.length !== 1 || changing[0].steps.length !== 1) return false;
  const tr = changing[0];
  const step = tr.steps[0];
  if (!(step instanceof ReplaceStep)) return false;
  const { slice, from, to } = step as ReplaceStep & { from: number; to: number };
  if (slice.openStart !== 0 || slice.openEnd !== 0) return false;
  let text = '';
  for (let i = 0; i < slice.content.childCount; i++) {
    const node = slice.content.child(i);
    if (!node.isText) return false;
    text += node.text;
  }
  if (ENDS_IN_WHITESPACE.test(text)) return false;
  const doc = tr.docs[0];
  const $from = doc.resolve(from);
  return $from.parent.isTextblock && $from.sameParent(doc.resolve(to));
}

export const Link = BaseLink.extend({
  addProseMirrorPlugins() {
    return (this.parent?.() ?? []).map((plugin) => {
      const append = plugin.spec.appendTransaction;
      if (!append || !(plugin.spec.key as { key?: string } | undefined)?.key?.startsWith('autolink')) return plugin;
      return new Plugin({
        ...plugin.spec,
        appendTransaction: (transactions, oldState, newState) => (linksNothing(transactions) ? null : append.call(plugin, transactions, oldState, newState)),
      });
    });
  },
});
