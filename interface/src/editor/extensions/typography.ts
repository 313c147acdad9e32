// Typographic substitution while typing: dashes, ellipses and curly quotes, and nothing else. Quotes
// follow the same rules as the book's smart punctuation, so what the writer sees is what the book gets.
import { Extension, InputRule, textInputRule } from '@tiptap/core';
import type { EditorState } from '@tiptap/pm/state';
import { doubleQuoteAfter, isElision, singleQuoteCloses } from '../../ebook/smart';

export const emDashRule = textInputRule({ find: /--$/, replace: '\u2014' });
export const ellipsisRule = textInputRule({ find: /\.\.\.$/, replace: '\u2026' });

/**
 * The character before a position in its text block: '' at the start, a line feed after a line break
 * (a new line starts afresh), and a letter after any other inline node (a mention is a name).
 */
function characterBefore(state: EditorState, pos: number): string {
  const node = state.doc.resolve(pos).nodeBefore;
  if (!node) return '';
  if (node.isText) return Array.from(node.text ?? '').pop() ?? '';
  return node.type.name === 'hardBreak' ? '\n' : 'a';
}

/** A typed quote after `previous`: an apostrophe or closing mark after a word, else an opening one. */
function curled(typed: string, previous: string): string {
  if (typed === '"') return doubleQuoteAfter(previous);
  if (typed === "'") return singleQuoteCloses(previous) ? '\u2019' : '\u2018';
  return typed;
}

export const doubleQuoteRule = new InputRule({
  find: /"$/,
  handler: ({ state, range }) => void state.tr.insertText(curled('"', characterBefore(state, range.from)), range.from, range.to),
});

export const singleQuoteRule = new InputRule({
  find: /'$/,
  handler: ({ state, range }) => void state.tr.insertText(curled("'", characterBefore(state, range.from)), range.from, range.to),
});

// Whether an opening single quote was an apostrophe shows only once the word after it is typed:
// ‘tis, ‘n, ‘em become ’tis, ’n, ’em at the first character after the word.
export const elisionRule = new InputRule({
  find: /\u2018(\p{L}+)([^\p{L}])$/u,
  handler: ({ state, range, match }) => {
    const word = match[1]!;
    if (!isElision(word)) return null;
    state.tr.insertText(`\u2019${word}${curled(match[2]!, word.slice(-1))}`, range.from, range.to);
  },
});

// A quote before a digit stands for the left-out century: ’90s.
export const yearRule = new InputRule({
  find: /\u2018(\d)$/,
  handler: ({ state, range, match }) => void state.tr.insertText(`\u2019${match[1]}`, range.from, range.to),
});

/** In the order they are tried. */
export const typographyRules = [emDashRule, ellipsisRule, elisionRule, yearRule, doubleQuoteRule, singleQuoteRule];

export const Typography = Extension.create({
  name: 'typography',
  addInputRules() {
    return typographyRules;
  },
});
