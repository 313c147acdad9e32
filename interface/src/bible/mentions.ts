// Mentions in stored documents: the terms that link names, finding them in text, and counting and
// rewriting the mention marks of one entry. Everything here works on the editor's JSON.
import type { DocNode, EntityRow, EntityType, Id } from '../db/types';

/** A row of the editor's at-sign popup. */
export interface MentionCandidate {
  entityId: string;
  entityType: EntityType;
  label: string;
  detail: string;
}

export interface MentionTerm {
  text: string;
  entityId: Id;
  entityType: EntityType;
}

/** Every name and alias of at least two characters, longest first, so Anna is tried before Ann. */
export function mentionTerms(entries: Pick<EntityRow, 'id' | 'type' | 'name' | 'aliases'>[]): MentionTerm[] {
  const terms: MentionTerm[] = [];
  for (const e of entries) {
    for (const raw of [e.name, ...e.aliases]) {
      const text = raw.trim();
      if (text.length >= 2) terms.push({ text, entityId: e.id, entityType: e.type });
    }
  }
  // A stable sort keeps terms of equal length in their order.
  return terms.sort((a, b) => b.text.length - a.text.length);
}

/** Characters that may stand before a linked name; the start of the text counts too. */
export const BEFORE_TERM = new Set([' ', '\u00a0', '"', "'", '\u201c', '\u2018', '(', '[', '\u2014', '\u2013', '-', '/']);
/** Characters that may follow a linked name; the end of the text counts too. */
export const AFTER_TERM = new Set([' ', '\u00a0', '.', ',', ';', ':', '!', '?', '"', "'", '\u201d', '\u2019', ')', ']', '\u2014', '\u2013', '\n']);

export interface TermMatch {
  start: number;
  text: string;
  entityId: Id;
  entityType: EntityType;
}

/** The first term (in list order) that the text ends with, standing at the start or after an allowed character. */
export function matchTermBefore(text: string, terms: MentionTerm[]): TermMatch | null {
  for (const term of terms) {
    if (!text.endsWith(term.text)) continue;
    const start = text.length - term.text.length;
    if (start === 0 || BEFORE_TERM.has(text[start - 1])) return { start, text: term.text, entityId: term.entityId, entityType: term.entityType };
  }
  return null;
}

type Mark = NonNullable<DocNode['marks']>[number];
const isMention = (m: Mark) => m?.type === 'mention';

/** The first whole-word occurrence of the term in the text, or -1. */
function findTerm(text: string, term: string): number {
  for (let at = text.indexOf(term); at >= 0; at = text.indexOf(term, at + 1)) {
    const end = at + term.length;
    if ((at === 0 || BEFORE_TERM.has(text[at - 1])) && (end === text.length || AFTER_TERM.has(text[end]))) return at;
  }
  return -1;
}

/** Cuts one text node into plain runs and linked terms; the text after a hit is scanned again from the first term. */
function linkText(node: DocNode, terms: MentionTerm[]): DocNode[] {
  const out: DocNode[] = [];
  const marks = node.marks ?? [];
  const piece = (text: string, extra?: Mark): DocNode => {
    const m = extra ? [...marks, extra] : marks;
    return m.length ? { ...node, text, marks: m } : (({ marks: _drop, ...rest }) => ({ ...rest, text }))(node);
  };
  let rest = node.text ?? '';
  scan: while (rest !== '') {
    for (const term of terms) {
      const at = findTerm(rest, term.text);
      if (at < 0) continue;
      if (at > 0) out.push(piece(rest.slice(0, at)));
      out.push(piece(term.text, { type: 'mention', attrs: { entityId: term.entityId, entityType: term.entityType } }));
      rest = rest.slice(at + term.text.length);
      continue scan;
    }
    out.push(piece(rest));
    break;
  }
  return out;
}

/** A copy of the document with known names linked; text that already carries a mention is left alone. */
export function linkMentions(doc: DocNode, terms: MentionTerm[]): DocNode {
  if (terms.length === 0) return doc;
  const walk = (node: DocNode): DocNode => {
    if (!Array.isArray(node.content)) return node;
    const content: DocNode[] = [];
    for (const child of node.content) {
      if (child.type === 'text' && typeof child.text === 'string' && !(child.marks ?? []).some(isMention)) content.push(...linkText(child, terms));
      else content.push(walk(child));
    }
    return { ...node, content };
  };
  return walk(doc);
}

const mentionOf = (node: DocNode, id: Id) =>
  node.type === 'text' && (node.marks ?? []).some((m) => isMention(m) && m.attrs?.entityId === id);

/** The texts of the entry's mentions in one document, one element per mention. */
export function mentionTexts(doc: DocNode, id: Id): string[] {
  const out: string[] = [];
  const walk = (node: DocNode) => {
    if (mentionOf(node, id)) out.push(node.text ?? '');
    if (Array.isArray(node.content)) node.content.forEach(walk);
  };
  walk(doc);
  return out;
}

export interface RewriteOptions {
  /** Old mention text to new text. */
  renames?: Map<string, string>;
  /** Texts whose mentions lose the mark. */
  unlink?: Set<string>;
  /** Every mention of the entry loses the mark. */
  unlinkAll?: boolean;
}

/** The document with the entry's mentions renamed or unlinked, and whether anything changed. */
export function rewriteDocument(doc: DocNode, id: Id, options: RewriteOptions): { doc: DocNode; changed: boolean } {
  let changed = false;
  const walk = (node: DocNode): DocNode => {
    if (mentionOf(node, id)) {
      const text = node.text ?? '';
      if (options.unlinkAll || options.unlink?.has(text)) {
        changed = true;
        const marks = (node.marks ?? []).filter((m) => !isMention(m));
        if (marks.length) return { ...node, marks };
        const { marks: _drop, ...bare } = node;
        return bare;
      }
      const renamed = options.renames?.get(text);
      if (renamed !== undefined && renamed !== text) {
        changed = true;
        return { ...node, text: renamed };
      }
      return node;
    }
    return Array.isArray(node.content) ? { ...node, content: node.content.map(walk) } : node;
  };
  const out = walk(doc);
  return { doc: out, changed };
}
