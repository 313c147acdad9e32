// A Word manuscript read into paragraphs: the text and its inline marks through the Word-to-HTML reader,
// each paragraph's style, alignment and boldness through its hook, and page breaks from the package's XML.
import wordReader from 'mammoth';
import { plainText } from './entities';
import { NOT_A_DOCX, openWordPackage } from './package';
import { paragraph, type ImportParagraph, type ReadManuscript } from './types';
import { MOST_NESTING, TOO_DEEP } from '../db/nesting';

/**
 * Whether XML nests its elements deeper than `most`, counted from the tags in one pass. The reader walks
 * a document's elements by recursion, so a file nested past the limit is refused before it is read.
 */
export function xmlDeeperThan(xml: string, most = MOST_NESTING): boolean {
  let depth = 0;
  const tags = /<(\/?)[A-Za-z_][^>]*?(\/?)>/g;
  for (let m = tags.exec(xml); m; m = tags.exec(xml)) {
    if (m[1]) depth--;
    else if (!m[2] && ++depth > most) return true;
  }
  return false;
}

export const TRACKED_CHANGES = 'This document still has tracked changes. Accept or reject them all in Word, then try again.';
export { NOT_A_DOCX };

/** Which text paragraphs of the document XML start a new page, in order. */
export function pageBreaks(xml: string): boolean[] {
  const pieces = xml.split(/<w:p(?=[\s>])/).slice(1);
  const out: boolean[] = [];
  const breakBefore = (p: string) => /<w:pageBreakBefore\s*\/>/.test(p);
  const pageBreak = (p: string) => /<w:br\b[^>]*w:type="page"/.test(p);
  let pending = false;
  for (const piece of pieces) {
    if (!/<w:t[\s>]/.test(piece)) {
      if (breakBefore(piece) || pageBreak(piece)) pending = true;
      continue;
    }
    out.push(pending || breakBefore(piece));
    pending = pageBreak(piece);
  }
  return out;
}

interface Recorded {
  styleName: string | null;
  alignment: string | null;
  bold: boolean;
}

interface MammothElement {
  type: string;
  value?: string;
  styleName?: string | null;
  alignment?: string | null;
  isBold?: boolean;
  children?: MammothElement[];
}

function descendants(e: MammothElement): MammothElement[] {
  return (e.children ?? []).flatMap((c) => [c, ...descendants(c)]);
}

const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);
const BLOCK = /^(h[1-6]|p)$/;

interface Open {
  name: string;
  /** Where its start tag begins. */
  start: number;
  /** Where its content starts and, for a list item, the lists inside it (cut out of its markup). */
  from: number;
  lists: [number, number][];
  slot: number;
}

/**
 * Headings, paragraphs and list items in document order; nested lists follow their item; markup inert.
 * The reader's HTML is well formed, so its tags are followed with a stack rather than a page's parser
 * (which a worker does not have); the markup is given as a page would serialise it (a no-break space as
 * `&nbsp;`, void elements without a closing slash).
 */
export function elementsOf(html: string): { html: string; heading: number | null }[] {
  const source = html.replace(/\u00a0/g, '&nbsp;').replace(/<([a-zA-Z][a-zA-Z0-9]*)([^>]*?)\s*\/>/g, (tag, name: string, rest: string) =>
    VOID.has(name.toLowerCase()) ? `<${name}${rest}>` : tag,
  );
  const out: ({ html: string; heading: number | null } | undefined)[] = [];
  const stack: Open[] = [];
  const tags = /<(\/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*>/g;
  for (let m = tags.exec(source); m; m = tags.exec(source)) {
    const name = m[2].toLowerCase();
    if (VOID.has(name)) continue;
    if (!m[1]) {
      const inItem = stack.some((o) => o.name === 'li');
      const taken = name === 'li' || (BLOCK.test(name) && !inItem);
      stack.push({ name, start: m.index, from: m.index + m[0].length, lists: [], slot: taken ? out.push(undefined) - 1 : -1 });
      if (name === 'li') {
        const ordered = stack[stack.length - 2]?.name === 'ol';
        out[stack[stack.length - 1].slot] = { html: ordered ? '<li data-ordered="1">' : '<li>', heading: null };
      }
      continue;
    }
    const at = stack.map((o) => o.name).lastIndexOf(name);
    if (at < 0) continue;
    const [open] = stack.splice(at);
    const content = source.slice(open.from, m.index);
    if (name === 'ul' || name === 'ol') {
      for (const o of stack) if (o.name === 'li') o.lists.push([open.start, m.index + m[0].length]);
    }
    if (open.slot < 0) continue;
    if (name === 'li') {
      let kept = '';
      let from = open.from;
      for (const [start, end] of open.lists.sort((a, b) => a[0] - b[0])) {
        if (start < from) continue;
        kept += source.slice(from, start);
        from = end;
      }
      kept += source.slice(from, m.index);
      out[open.slot] = { html: `${out[open.slot]!.html}${kept}</li>`, heading: null };
    } else {
      out[open.slot] = { html: content, heading: name.startsWith('h') ? Number(name[1]) : null };
    }
  }
  return out.filter((e): e is { html: string; heading: number | null } => e !== undefined);
}

export async function readWordManuscript(bytes: Uint8Array): Promise<ReadManuscript> {
  const { documentXml: xml, checked } = openWordPackage(bytes);
  if (xml === '') throw new Error(NOT_A_DOCX);
  if (xmlDeeperThan(xml)) throw new Error(TOO_DEEP);
  if (/<w:(ins|del)[\s>/]/.test(xml)) throw new Error(TRACKED_CHANGES);

  const warnings: string[] = [];
  if (xml.includes('w:commentReference')) warnings.push('Comments were left behind — only the text is imported.');
  if (/<w:tbl[\s>]/.test(xml)) warnings.push('Tables came in as ordinary paragraphs — the text is all there, but not the rows and columns.');
  if (/<w:ilvl\s+w:val="[1-9]/.test(xml)) warnings.push('Indented list items came in at a single level — every item is there, but not the levels.');
  const breaks = pageBreaks(xml);

  const recorded: Recorded[] = [];
  // The reader's paragraph hook is not in its published types.
  const mammoth = wordReader as typeof import('mammoth') & {
    transforms: { paragraph: (f: (p: MammothElement) => MammothElement) => (e: unknown) => unknown };
  };
  // The page's copy of the reader takes an ArrayBuffer; Node's (in tests and tools) a Buffer. Either way
  // it is given the package as counted, never the file as it came.
  const nodeBuffer = (globalThis as { Buffer?: { from(b: Uint8Array): unknown } }).Buffer;
  const input = nodeBuffer ? ({ buffer: nodeBuffer.from(checked) } as never) : { arrayBuffer: checked.slice().buffer as ArrayBuffer };
  const result = await mammoth.convertToHtml(
    input,
    {
      // Pictures are not brought in: an empty source leaves nothing to fetch or show.
      convertImage: mammoth.images.imgElement(async () => ({ src: '' })),
      transformDocument: mammoth.transforms.paragraph((p) => {
        const text = descendants(p)
          .filter((d) => d.type === 'text')
          .map((d) => d.value ?? '')
          .join('');
        if (text.trim() !== '') {
          const runs = descendants(p).filter((d) => d.type === 'run');
          recorded.push({ styleName: p.styleName ?? null, alignment: p.alignment ?? null, bold: runs.length > 0 && runs.every((r) => r.isBold) });
        }
        return p;
      }),
    },
  );
  const hasPictures = /<w:(drawing|pict)[\s>]/.test(xml);
  if (hasPictures || result.messages.some((m) => m.type === 'warning' && /image/i.test(m.message))) {
    warnings.push('Images were skipped. Add them again from the research panel.');
  }

  const paragraphs: ImportParagraph[] = [];
  let textIndex = 0;
  for (const el of elementsOf(result.value)) {
    const text = plainText(el.html);
    // Only paragraphs with text were recorded and counted for page breaks, so only they take a record.
    const rec = text !== '' ? recorded[textIndex] : undefined;
    const pageBreakBefore = text !== '' ? (breaks[textIndex] ?? false) : false;
    if (text !== '') textIndex++;
    const styleName = rec?.styleName ?? (el.heading ? `Heading ${el.heading}` : null);
    paragraphs.push(paragraph({ text, html: el.html, styleName, alignment: rec?.alignment ?? null, bold: rec?.bold ?? false, pageBreakBefore }));
  }
  return { paragraphs, warnings };
}
