// A Word manuscript read into paragraphs: the text and its inline marks through the Word-to-HTML reader,
// each paragraph's style, alignment and boldness through its hook, and page breaks from the package's XML.
import { strFromU8, unzipSync } from 'fflate';
import { plainText } from './entities';
import { paragraph, type ImportParagraph, type ReadManuscript } from './types';

export const TRACKED_CHANGES = 'This document still has tracked changes. Accept or reject them all in Word, then try again.';
export const NOT_A_DOCX = 'it is not a Word document (.docx).';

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

/** Headings, paragraphs and list items in document order; nested lists follow their item; markup inert. */
function elementsOf(html: string): { html: string; heading: number | null }[] {
  const doc = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html');
  const out: { html: string; heading: number | null }[] = [];
  for (const el of doc.body.querySelectorAll('h1, h2, h3, h4, h5, h6, p, li')) {
    const tag = el.tagName.toLowerCase();
    if (tag === 'li') {
      const copy = el.cloneNode(true) as Element;
      copy.querySelectorAll('ul, ol').forEach((list) => list.remove());
      const ordered = el.parentElement?.tagName === 'OL';
      out.push({ html: `<li${ordered ? ' data-ordered="1"' : ''}>${copy.innerHTML}</li>`, heading: null });
    } else if (!el.closest('li')) {
      out.push({ html: el.innerHTML, heading: tag.startsWith('h') ? Number(tag[1]) : null });
    }
  }
  return out;
}

export async function readWordManuscript(bytes: Uint8Array): Promise<ReadManuscript> {
  let xml = '';
  try {
    const files = unzipSync(bytes, { filter: (f) => f.name === 'word/document.xml' });
    if (files['word/document.xml']) xml = strFromU8(files['word/document.xml']);
  } catch {
    throw new Error(NOT_A_DOCX);
  }
  if (xml === '') throw new Error(NOT_A_DOCX);
  if (/<w:(ins|del)[\s>/]/.test(xml)) throw new Error(TRACKED_CHANGES);

  const warnings: string[] = [];
  if (xml.includes('w:commentReference')) warnings.push('Comments were left behind — only the text is imported.');
  if (/<w:tbl[\s>]/.test(xml)) warnings.push('Tables came in as ordinary paragraphs — the text is all there, but not the rows and columns.');
  if (/<w:ilvl\s+w:val="[1-9]/.test(xml)) warnings.push('Indented list items came in at a single level — every item is there, but not the levels.');
  const breaks = pageBreaks(xml);

  const recorded: Recorded[] = [];
  // The reader's paragraph hook is not in its published types.
  const mammoth = (await import('mammoth')).default as typeof import('mammoth') & {
    transforms: { paragraph: (f: (p: MammothElement) => MammothElement) => (e: unknown) => unknown };
  };
  // The page's copy of the reader takes an ArrayBuffer; Node's (in tests and tools) a Buffer.
  const nodeBuffer = (globalThis as { Buffer?: { from(b: Uint8Array): unknown } }).Buffer;
  const input = nodeBuffer ? ({ buffer: nodeBuffer.from(bytes) } as never) : { arrayBuffer: bytes.slice().buffer as ArrayBuffer };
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
