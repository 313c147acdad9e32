// The stored content format on the editor's side: reading a stored string into the editor's schema,
// the scene word count, and cutting a document in two.
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { readDocument } from '../db/text';
import type { DocNode } from '../db/types';

export interface LoadedDocument {
  doc: PMNode;
  /** False when the stored document did not fit the schema and was opened as plain paragraphs. */
  fitted: boolean;
}

export const MISFIT_NOTICE = 'This text was stored in a form the editor does not know, so it opens as plain paragraphs.';

/** The lines of a document that does not fit: one per text block, hard breaks starting new lines. */
function plainLines(node: unknown, lines: string[]): void {
  if (!node || typeof node !== 'object') return;
  const n = node as DocNode;
  const children = Array.isArray(n.content) ? n.content : [];
  const inline = children.some((c) => c && typeof c === 'object' && (c.type === 'text' || c.type === 'hardBreak'));
  if (inline) {
    let line = '';
    for (const c of children) {
      if (c?.type === 'text' && typeof c.text === 'string') line += c.text;
      else if (c?.type === 'hardBreak') {
        lines.push(line);
        line = '';
      }
    }
    lines.push(line);
    return;
  }
  for (const c of children) plainLines(c, lines);
}

function paragraphsOf(schema: Schema, lines: string[]): PMNode {
  const paragraph = schema.nodes.paragraph;
  const blocks = (lines.length ? lines : ['']).map((line) =>
    /\S/u.test(line) ? paragraph.create(null, schema.text(line)) : paragraph.create(),
  );
  return schema.nodes.doc.create(null, blocks);
}

/** Reads a stored string; whatever does not fit the schema opens as plain paragraphs, never an error. */
export function loadDocument(schema: Schema, stored: string): LoadedDocument {
  const json = readDocument(stored);
  try {
    const doc = schema.nodeFromJSON(json);
    doc.check();
    return { doc, fitted: true };
  } catch {
    const lines: string[] = [];
    plainLines(json, lines);
    return { doc: paragraphsOf(schema, lines), fitted: false };
  }
}

/**
 * The scene's word count: one space between blocks and for every leaf that is not text (break,
 * picture, rule); only U+0020 separates words, so tabs and no-break spaces join them.
 */
export function sceneWords(doc: DocNode): number {
  let text = '';
  const walk = (node: DocNode) => {
    if (node.type === 'text') {
      text += node.text ?? '';
      return;
    }
    const children = Array.isArray(node.content) ? node.content : [];
    if (node.type !== 'doc') text += ' ';
    for (const child of children) walk(child);
  };
  walk(doc);
  let count = 0;
  for (const piece of text.split(' ')) if (piece !== '') count++;
  return count;
}

export function hasText(doc: PMNode): boolean {
  return /\S/u.test(doc.textBetween(0, doc.content.size, ' ', ' '));
}

/** Cuts a document at a position; the block at the cut is split in two. */
export function cutDocument(doc: PMNode, pos: number): [PMNode, PMNode] {
  const at = Math.max(0, Math.min(pos, doc.content.size));
  return [doc.cut(0, at), doc.cut(at)];
}

/** The new scene's title from a selection: its blocks joined by single spaces, trimmed. */
export function selectionTitle(doc: PMNode, from: number, to: number): string {
  return doc.textBetween(from, to, ' ', ' ').replace(/\s*\n\s*/gu, ' ').trim();
}
