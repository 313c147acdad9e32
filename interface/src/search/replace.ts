// Literal search patterns and replacement through plain text and rich-text documents.
import type { DocNode } from '../db/types';

export function searchPattern(query: string, caseSensitive: boolean, wholeWord: boolean): RegExp | undefined {
  const q = query.trim();
  if (q === '') return undefined;
  const escaped = q.replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&');
  const source = wholeWord ? `\\b${escaped}\\b` : escaped;
  return new RegExp(source, caseSensitive ? 'g' : 'gi');
}

function global(pattern: RegExp): RegExp {
  return new RegExp(pattern.source, pattern.flags.includes('g') ? pattern.flags : pattern.flags + 'g');
}

/** Text put in place of a match: taken literally, or made from the match (a word keeping its capitals). */
export type Replacement = string | ((found: string) => string);

const fill = (replacement: Replacement, found: string) => (typeof replacement === 'string' ? replacement : replacement(found));

/** Every occurrence replaced; the replacement is taken literally. */
export function replaceInText(text: string, pattern: RegExp, replacement: Replacement): string {
  return text.replace(global(pattern), (found) => fill(replacement, found));
}

function mapText(doc: DocNode, fn: (text: string) => string): DocNode {
  const copy: DocNode = { ...doc };
  if (doc.type === 'text' && typeof doc.text === 'string') copy.text = fn(doc.text);
  if (Array.isArray(doc.content)) copy.content = doc.content.map((c) => mapText(c, fn));
  return copy;
}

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
