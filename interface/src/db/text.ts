// Stored rich text: compact editor JSON, or legacy plain text in older rows.
import type { DocNode, MatterRow } from './types';

export function newId(): string {
  return crypto.randomUUID();
}

function firstNonBlank(s: string): string {
  const m = /\S/u.exec(s);
  return m ? m[0] : '';
}

/** Whether a node ends a line of a document's plain text: every node but text and the document itself. */
export function endsLine(node: DocNode): boolean {
  return node.type !== 'text' && node.type !== 'doc';
}

/**
 * A document's plain text: every block ends a line, and a line break, a picture or a rule is one too,
 * so words either side of them never run together (in word counts and wherever the text is shown).
 */
export function documentText(doc: DocNode): string {
  let out = '';
  const walk = (node: DocNode) => {
    if (node.type === 'text') {
      if (typeof node.text === 'string') out += node.text;
      return;
    }
    if (Array.isArray(node.content)) for (const child of node.content) walk(child);
    if (endsLine(node)) out += '\n';
  };
  walk(doc);
  return out;
}

function parseDoc(stored: string): DocNode | undefined {
  try {
    const value: unknown = JSON.parse(stored);
    if (value && typeof value === 'object' && !Array.isArray(value)) return value as DocNode;
  } catch {
    // unreadable JSON reads as nothing
  }
  return undefined;
}

export function contentText(stored: string): string {
  if (stored === '') return '';
  if (firstNonBlank(stored) !== '{') return stored;
  const doc = parseDoc(stored);
  return doc ? documentText(doc) : '';
}

export function emptyDocument(): DocNode {
  return { type: 'doc', content: [{ type: 'paragraph' }] };
}

export function plainTextDocument(text: string): DocNode {
  const content: DocNode[] = text.split(/\r?\n/u).map((line) =>
    /\S/u.test(line) ? { type: 'paragraph', content: [{ type: 'text', text: line }] } : { type: 'paragraph' },
  );
  return { type: 'doc', content };
}

export function readDocument(stored: string): DocNode {
  if (stored.trim() === '') return emptyDocument();
  if (firstNonBlank(stored) === '{') {
    const doc = parseDoc(stored);
    if (doc && doc.type === 'doc') return doc;
  }
  return plainTextDocument(stored);
}

export function writeDocument(doc: DocNode): string {
  return JSON.stringify(doc);
}

export function isEmptyParagraph(node: DocNode): boolean {
  if (node.type !== 'paragraph') return false;
  const children = node.content ?? [];
  if (!children.every((c) => c.type === 'text' || c.type === undefined)) return false;
  return children.map((c) => c.text ?? '').join('').trim() === '';
}

export function joinDocuments(a: string, b: string): string {
  const first = [...(readDocument(a).content ?? [])];
  const second = [...(readDocument(b).content ?? [])];
  while (first.length && isEmptyParagraph(first[first.length - 1])) first.pop();
  while (second.length && isEmptyParagraph(second[0])) second.shift();
  const content = [...first, ...second];
  return writeDocument(content.length ? { type: 'doc', content } : emptyDocument());
}

const matterKinds: [string, string][] = [
  ['dedication', 'dedication'],
  ['epigraph', 'epigraph'],
  ['copyright', 'copyright'],
  ['blank page', 'blank'],
  ['foreword', 'foreword'],
  ['preface', 'preface'],
  ['prologue note', 'prologueNote'],
  ['afterword', 'afterword'],
  ['acknowledgements', 'acknowledgements'],
  ['acknowledgments', 'acknowledgements'],
  ['about the author', 'aboutAuthor'],
  ['also by', 'alsoBy'],
];

export function matterKind(page: { kind?: string; title: string }): string | undefined {
  if (page.kind) return page.kind;
  const title = page.title.trim().toLowerCase();
  for (const [text, kind] of matterKinds) {
    if (title === text || title.startsWith(text + ' ')) return kind;
  }
  return undefined;
}

export function matterIncluded(
  page: Pick<MatterRow, 'included' | 'includeIn'>,
  target: 'manuscript' | 'ebook' | 'print',
): boolean {
  if (page.included === false) return false;
  return page.includeIn === undefined || target === 'manuscript' || page.includeIn === target;
}

export function mentionedEntityIds(stored: string): string[] {
  if (firstNonBlank(stored) !== '{') return [];
  const doc = parseDoc(stored);
  if (!doc) return [];
  const ids: string[] = [];
  const walk = (node: DocNode) => {
    for (const mark of node.marks ?? []) {
      const id = mark?.attrs?.entityId;
      if (mark?.type === 'mention' && typeof id === 'string' && !ids.includes(id)) ids.push(id);
    }
    if (Array.isArray(node.content)) for (const child of node.content) walk(child);
  };
  walk(doc);
  return ids;
}
