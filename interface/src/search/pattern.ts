// Literal search patterns and the plain-text view of stored rich text that search, snippets and
// replacing all read.
import { endsLine } from '../db/text';
import type { DocNode } from '../db/types';

/** Counting stops here for one text, so a pathological query cannot stall the page. */
export const MAX_OCCURRENCES = 10_000;

export interface SearchOptions {
  caseSensitive: boolean;
  wholeWord: boolean;
}

// Only the characters that have a meaning in a pattern are escaped: in a Unicode pattern an
// escaped ordinary character such as "-" is itself an error.
const regexSyntax = /[.*+?^${}()|[\]\\/]/g;

// Letters of every script count as word characters, so "café" is a whole word and "caf" is not
// one inside it.
const before = '(?<![\\p{L}\\p{M}\\p{N}_])';
const after = '(?![\\p{L}\\p{M}\\p{N}_])';

/** The query taken literally, or undefined when it is blank. */
export function searchPattern(query: string, caseSensitive: boolean, wholeWord: boolean): RegExp | undefined {
  const q = query.trim();
  if (q === '') return undefined;
  const escaped = q.replace(regexSyntax, '\\$&');
  return new RegExp(wholeWord ? `${before}${escaped}${after}` : escaped, caseSensitive ? 'gu' : 'giu');
}

export interface TextNodeAt {
  text: string;
  offset: number;
}
export interface PlainTextView {
  text: string;
  nodes: TextNodeAt[];
}

/** A stored content string as text: its text nodes in order, a line break after each paragraph and heading. */
export function plainTextView(content: string): PlainTextView {
  const first = /\S/u.exec(content);
  if (!first || first[0] !== '{') return content === '' ? { text: '', nodes: [] } : { text: content, nodes: [{ text: content, offset: 0 }] };
  let doc: unknown;
  try {
    doc = JSON.parse(content);
  } catch {
    return { text: '', nodes: [] };
  }
  if (!doc || typeof doc !== 'object') return { text: '', nodes: [] };
  return documentView(doc as DocNode);
}

export function documentView(doc: DocNode): PlainTextView {
  let text = '';
  const nodes: TextNodeAt[] = [];
  const walk = (node: DocNode) => {
    if (node.type === 'text' && typeof node.text === 'string' && node.text !== '') {
      nodes.push({ text: node.text, offset: text.length });
      text += node.text;
    }
    if (Array.isArray(node.content)) for (const child of node.content) if (child && typeof child === 'object') walk(child);
    // Every block ends a line, and so does a line break, a picture or a rule: a snippet shows a space
    // there rather than running two lines together. Matches stay within text nodes either way.
    if (endsLine(node)) text += '\n';
  };
  walk(doc);
  return { text, nodes };
}

/** Calls `found` for each occurrence in `text` from left to right, without overlap, at most `limit` times. */
export function eachMatch(text: string, pattern: RegExp, found: (index: number, length: number) => void, limit = MAX_OCCURRENCES): number {
  const re = pattern.global ? pattern : new RegExp(pattern.source, pattern.flags + 'g');
  re.lastIndex = 0;
  let n = 0;
  while (n < limit) {
    const m = re.exec(text);
    if (!m) break;
    found(m.index, m[0].length);
    n++;
    // An empty match would be found again at the same place.
    if (m[0].length === 0) re.lastIndex = m.index + 1;
  }
  re.lastIndex = 0;
  return n;
}

export function countIn(text: string, pattern: RegExp): number {
  return text === '' ? 0 : eachMatch(text, pattern, () => {});
}

export interface Occurrence {
  /** Start in the plain text. */
  start: number;
  length: number;
}

/** Occurrences in a view, node by node, stopping at the limit for the whole text. */
export function occurrencesIn(view: PlainTextView, pattern: RegExp, limit = MAX_OCCURRENCES): Occurrence[] {
  const out: Occurrence[] = [];
  for (const node of view.nodes) {
    if (out.length >= limit) break;
    eachMatch(node.text, pattern, (index, length) => out.push({ start: node.offset + index, length }), limit - out.length);
  }
  return out;
}
