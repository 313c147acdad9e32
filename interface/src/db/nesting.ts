// One limit on how deep nested data may go, wherever it comes in: a project file, the rich text stored
// as JSON inside its strings or in the database, a paste, an import. Everything past the gates walks
// documents by recursion (compile, search, word counts, export, the print bridge, the editor itself), and
// a document nested far enough ends any of them with a stack overflow; within this limit none can.
import type { DocNode } from './types';

export const TOO_DEEP = 'That file nests its data deeper than any project does, so it was not opened.';
export const TOO_DEEP_PASTE = 'That text nests deeper than any project does, so it was not pasted.';
export const FLATTENED =
  'Some stored text was nested deeper than any project does; its words are kept, as plain paragraphs.';

/**
 * Levels of arrays and objects, far above any real project: its rows nest a few levels, and a document
 * nests two per block (a quote in a list in a quote is six), so real writing stays far below it. Every
 * recursive walker in the program, in a worker's smaller stack too, has room for it many times over.
 */
export const MOST_NESTING = 256;

/** Whether a parsed value nests arrays and objects deeper than `most`, found without recursion. */
export function valueDeeperThan(value: unknown, most = MOST_NESTING): boolean {
  const stack: [unknown, number][] = [[value, 0]];
  while (stack.length > 0) {
    const [v, depth] = stack.pop()!;
    if (v === null || typeof v !== 'object') continue;
    if (depth >= most) return true;
    for (const child of Object.values(v)) if (child !== null && typeof child === 'object') stack.push([child, depth + 1]);
  }
  return false;
}

const OPEN_BRACE = 0x7b;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACE = 0x7d;
const CLOSE_BRACKET = 0x5d;
const QUOTE = 0x22;
const BACKSLASH = 0x5c;

/**
 * Whether JSON text nests arrays and objects deeper than `most`, read from the text in one pass without
 * parsing it (brackets inside strings do not count). Text that is not JSON is measured the same way.
 */
export function jsonDeeperThan(text: string, most = MOST_NESTING): boolean {
  if (text.length <= most) return false;
  let depth = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      // A string is skipped whole: most of a document is its text, found by the engine's own search.
      let end = text.indexOf('"', i + 1);
      while (end !== -1 && escaped(text, end)) end = text.indexOf('"', end + 1);
      if (end === -1) return false;
      i = end;
    } else if (c === OPEN_BRACE || c === OPEN_BRACKET) {
      if (++depth > most) return true;
    } else if (c === CLOSE_BRACE || c === CLOSE_BRACKET) depth--;
  }
  return false;
}

/** Whether the quote at `at` is escaped: an odd run of backslashes before it. */
function escaped(text: string, at: number): boolean {
  let n = 0;
  while (at - n - 1 >= 0 && text.charCodeAt(at - n - 1) === BACKSLASH) n++;
  return n % 2 === 1;
}

/** Whether a stored rich text (document JSON; legacy plain text never is) nests past the limit. */
export function contentTooDeep(stored: string): boolean {
  const first = /\S/u.exec(stored)?.[0];
  return (first === '{' || first === '[') && jsonDeeperThan(stored);
}

/** Whether any string inside a parsed value (rich text is stored as a string of JSON) nests past the limit. */
export function holdsTooDeepText(value: unknown): boolean {
  const stack: unknown[] = [value];
  while (stack.length > 0) {
    const v = stack.pop();
    if (typeof v === 'string') {
      if (contentTooDeep(v)) return true;
    } else if (v !== null && typeof v === 'object') for (const child of Object.values(v)) stack.push(child);
  }
  return false;
}

const BLOCK_LEAVES = new Set(['image', 'horizontalRule']);

/**
 * A document past the limit as its words: each run of text becomes a paragraph (hard breaks kept, marks
 * kept where they are plain), pictures and rules stay; the nesting that held them goes. Read without
 * recursion. Text that is not JSON stays as it is, which the editor already reads as plain paragraphs.
 */
export function flattenContent(stored: string): string {
  let doc: unknown;
  try {
    doc = JSON.parse(stored);
  } catch {
    return stored;
  }
  const blocks: DocNode[] = [];
  let inline: DocNode[] = [];
  const endParagraph = () => {
    if (inline.length) blocks.push({ type: 'paragraph', content: inline });
    inline = [];
  };
  // Children are pushed in reverse so they come off the stack in document order; a marker ends a block.
  const stack: (DocNode | null)[] = [doc as DocNode];
  while (stack.length) {
    const node = stack.pop();
    if (node === null) {
      endParagraph();
      continue;
    }
    if (!node || typeof node !== 'object') continue;
    if (node.type === 'text' && typeof node.text === 'string') {
      const kept: DocNode = { type: 'text', text: node.text };
      if (Array.isArray(node.marks) && !valueDeeperThan(node.marks, 4)) kept.marks = node.marks;
      inline.push(kept);
    } else if (node.type === 'hardBreak') inline.push({ type: 'hardBreak' });
    else if (typeof node.type === 'string' && BLOCK_LEAVES.has(node.type) && !valueDeeperThan(node, 4)) {
      endParagraph();
      blocks.push(node);
    } else if (Array.isArray(node.content)) {
      stack.push(null);
      for (let i = node.content.length - 1; i >= 0; i--) stack.push(node.content[i] as DocNode);
    }
  }
  endParagraph();
  return JSON.stringify({ type: 'doc', content: blocks.length ? blocks : [{ type: 'paragraph' }] });
}
