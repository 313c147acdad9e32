// Replacing through plain text and rich-text documents. The replacement is always inserted as typed:
// "$&" and its kind mean nothing here.
import type { DocNode } from '../db/types';

function global(pattern: RegExp): RegExp {
  return new RegExp(pattern.source, pattern.flags.includes('g') ? pattern.flags : pattern.flags + 'g');
}

/** Text put in place of a match: taken literally, or made from the match (a word keeping its capitals). */
export type Replacement = string | ((found: string) => string);

const fill = (replacement: Replacement, found: string) => (typeof replacement === 'string' ? replacement : replacement(found));

/** Every occurrence replaced, and how many were; the replacement is taken literally. */
export function replaceInText(text: string, pattern: RegExp, replacement: Replacement): { text: string; count: number } {
  let count = 0;
  const out = text.replace(global(pattern), (found) => {
    count += 1;
    return fill(replacement, found);
  });
  return { text: out, count };
}

function mapText(doc: DocNode, fn: (text: string) => string): DocNode {
  const copy: DocNode = { ...doc };
  if (doc.type === 'text' && typeof doc.text === 'string') copy.text = fn(doc.text);
  if (Array.isArray(doc.content)) copy.content = doc.content.map((c) => (c && typeof c === 'object' ? mapText(c, fn) : c));
  return copy;
}

/** A copy with every occurrence in every text node replaced, and how many were. */
export function replaceInDocument(doc: DocNode, pattern: RegExp, replacement: Replacement): { doc: DocNode; count: number } {
  let count = 0;
  const out = mapText(doc, (text) =>
    text.replace(global(pattern), (found) => {
      count += 1;
      return fill(replacement, found);
    }),
  );
  return { doc: out, count };
}

/** A copy with the occurrence of that index (counted over the text nodes in order) replaced. */
export function replaceNthInDocument(
  doc: DocNode,
  pattern: RegExp,
  replacement: string,
  index: number,
): { doc: DocNode; replaced: boolean } {
  let seen = 0;
  let replaced = false;
  const out = mapText(doc, (text) =>
    text.replace(global(pattern), (match) => {
      const hit = seen++ === index;
      if (hit) replaced = true;
      return hit ? replacement : match;
    }),
  );
  return { doc: out, replaced };
}
