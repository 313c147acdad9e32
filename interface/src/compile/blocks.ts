// Stored rich text (editor JSON, or plain text in older rows) turned into manuscript blocks.
import type { DocNode } from '../db/types';
import { countWords } from '../db/words';
import type { Align, Block, Placement, QuoteParagraph, Run } from './types';

const placements: readonly string[] = ['small', 'half', 'full', 'page', 'wrapLeft', 'wrapRight'];

const isNode = (v: unknown): v is DocNode => !!v && typeof v === 'object' && !Array.isArray(v);
const childrenOf = (node: DocNode): DocNode[] => (Array.isArray(node.content) ? node.content.filter(isNode) : []);

function alignOf(node: DocNode): Align | undefined {
  const a = node.attrs?.align;
  return a === 'center' || a === 'right' ? a : undefined;
}

function textRun(node: DocNode): Run {
  const run: Run = { text: node.text as string };
  const marks = Array.isArray(node.marks) ? node.marks : [];
  let href: string | undefined;
  for (const mark of marks) {
    if (!isNode(mark)) continue;
    if (mark.type === 'bold') run.bold = true;
    else if (mark.type === 'italic') run.italic = true;
    else if (mark.type === 'strike') run.strike = true;
    else if (mark.type === 'link' && typeof mark.attrs?.href === 'string') href = mark.attrs.href;
  }
  if (href !== undefined) run.href = href;
  return run;
}

const lineBreak = (): Run => ({ text: '', break: true });

/** Inline content depth first: text with its marks, hard breaks as line break runs. */
function collectRuns(node: DocNode, out: Run[]): void {
  for (const child of childrenOf(node)) {
    if (child.type === 'text') {
      if (typeof child.text === 'string' && child.text !== '') out.push(textRun(child));
    } else if (child.type === 'hardBreak') out.push(lineBreak());
    else collectRuns(child, out);
  }
}

function runsOf(node: DocNode): Run[] {
  const runs: Run[] = [];
  collectRuns(node, runs);
  let start = 0;
  let end = runs.length;
  while (start < end && runs[start].break) start++;
  while (end > start && runs[end - 1].break) end--;
  return runs.slice(start, end);
}

function verseLines(node: DocNode): Run[][] {
  const lines: Run[][] = [[]];
  for (const run of runsWithBreaks(node)) {
    if (run.break) lines.push([]);
    else lines[lines.length - 1].push(run);
  }
  while (lines.length > 1 && lines[lines.length - 1].length === 0) lines.pop();
  return lines;
}

function runsWithBreaks(node: DocNode): Run[] {
  const runs: Run[] = [];
  collectRuns(node, runs);
  return runs;
}

const isList = (node: DocNode) => node.type === 'bulletList' || node.type === 'orderedList';

function listItems(list: DocNode): Run[][] {
  const items: Run[][] = [];
  for (const item of childrenOf(list)) {
    for (const block of childrenOf(item)) {
      // A nested list becomes one item holding all of its text.
      const runs = isList(block) ? runsWithBreaks(block).filter((r) => !r.break) : runsOf(block);
      if (runs.length) items.push(runs);
    }
  }
  return items;
}

function walk(nodes: DocNode[], separator: string, out: Block[]): void {
  for (const node of nodes) {
    switch (node.type) {
      case 'paragraph': {
        const runs = runsOf(node);
        const align = alignOf(node);
        if (runs.length) out.push(align ? { type: 'paragraph', runs, align } : { type: 'paragraph', runs });
        break;
      }
      case 'heading': {
        const runs = runsOf(node);
        const raw = node.attrs?.level;
        // The engine reads the level as a small unsigned number.
        const level = typeof raw === 'number' && Number.isInteger(raw) && raw >= 0 && raw <= 255 ? raw : 2;
        if (runs.length) out.push({ type: 'heading', level, runs });
        break;
      }
      case 'verse': {
        const lines = verseLines(node);
        if (lines.some((l) => l.length > 0)) out.push({ type: 'verse', lines });
        break;
      }
      case 'bundleImage': {
        const name = node.attrs?.name;
        if (typeof name !== 'string' || name === '') break;
        const alt = typeof node.attrs?.alt === 'string' ? node.attrs.alt : '';
        const raw = node.attrs?.placement;
        const placement = (typeof raw === 'string' && placements.includes(raw) ? raw : 'full') as Placement;
        out.push({ type: 'image', name, alt, placement });
        break;
      }
      case 'blockquote': {
        const paragraphs: QuoteParagraph[] = [];
        for (const child of childrenOf(node)) {
          const runs = runsOf(child);
          const align = alignOf(child);
          if (runs.length) paragraphs.push(align ? { runs, align } : { runs });
        }
        if (paragraphs.length) out.push({ type: 'quote', paragraphs });
        break;
      }
      case 'bulletList':
      case 'orderedList': {
        const items = listItems(node);
        if (items.length) out.push({ type: 'list', ordered: node.type === 'orderedList', items });
        break;
      }
      case 'horizontalRule':
        out.push({ type: 'sceneBreak', text: separator });
        break;
      default:
        walk(childrenOf(node), separator, out);
    }
  }
}

/** The blocks of one stored rich-text string; text that claims to be JSON but is not gives none. */
export function contentToBlocks(content: string, separator = '#'): Block[] {
  if (!/^\s*\{/u.test(content)) {
    return content
      .split(/\r?\n/u)
      .filter((line) => /\S/u.test(line))
      .map((line) => ({ type: 'paragraph', runs: [{ text: line }] }));
  }
  let doc: unknown;
  try {
    doc = JSON.parse(content);
  } catch {
    return [];
  }
  if (!isNode(doc)) return [];
  const blocks: Block[] = [];
  walk(childrenOf(doc), separator, blocks);
  return blocks;
}

const runsText = (runs: Run[]) => runs.map((r) => (r.break ? ' ' : r.text)).join('');

const wordsIn = countWords;

/** Words of running text; a word split across runs with different marks counts once. */
export function countBodyWords(blocks: Block[]): number {
  let words = 0;
  for (const b of blocks) {
    if (b.type === 'paragraph' || b.type === 'heading') words += wordsIn(runsText(b.runs));
    else if (b.type === 'list') words += wordsIn(b.items.map(runsText).join(' '));
    else if (b.type === 'quote') words += b.paragraphs.reduce((n, p) => n + wordsIn(runsText(p.runs)), 0);
    else if (b.type === 'verse') words += b.lines.reduce((n, l) => n + wordsIn(runsText(l)), 0);
  }
  return words;
}
