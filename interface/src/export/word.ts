// The compiled book as a Word document in the conventional manuscript layout: 12 pt monospace,
// double spaced, one-inch margins, a running head with the page number on every page.
import {
  AlignmentType,
  Document as WordPackage,
  ExternalHyperlink,
  Footer,
  Header,
  ImageRun,
  LevelFormat,
  LineRuleType,
  PageBreak,
  PageNumber,
  Packer,
  Paragraph,
  TextRun,
  type ParagraphChild,
} from 'docx';
import { strFromU8 } from 'fflate';
import type { Align, Block, Document, Placement, Run } from '../compile';
import { holdsForbiddenXml, xmlSafe } from '../text/xmlText';
import { zipPackage } from './zip';

/** A picture ready for the package: its bytes, its Word type and the stored picture's width / height. */
export interface WordPicture {
  bytes: Uint8Array;
  type: 'png' | 'jpg' | 'gif' | 'bmp';
  ratio: number;
}

// Word measures: twentieths of a point, 1440 to the inch.
const A4 = { width: 11906, height: 16838 };
const INCH = 1440;
const HEADER_DISTANCE = 708;
const DOUBLE = { line: 480, lineRule: LineRuleType.AUTO };
const INDENT = 720;
const TITLE_DROP = 2880;
/** The text width in the writer's picture unit (96 to the inch). */
const TEXT_WIDTH_PX = 468;
const ORDERED = 'tessalind-ordered';

const pictureFraction: Record<Placement, number> = { small: 0.3, half: 0.5, full: 1, page: 1, wrapLeft: 0.35, wrapRight: 0.35 };

const alignment = (align: Align | undefined) =>
  align === 'center' ? AlignmentType.CENTER : align === 'right' ? AlignmentType.RIGHT : undefined;

function runsOf(runs: Run[]): ParagraphChild[] {
  return runs.map((run) => {
    if (run.break) return new TextRun({ break: 1 });
    const text = new TextRun({ text: run.text, bold: run.bold, italics: run.italic, strike: run.strike });
    return run.href !== undefined ? new ExternalHyperlink({ link: run.href, children: [text] }) : text;
  });
}

const plainText = (runs: Run[]) => runs.map((r) => r.text).join('');

/** A centred, double-spaced paragraph holding one line of text. */
function centredLine(text: string, options: { bold?: boolean; pageBreak?: boolean } = {}): Paragraph {
  const children: ParagraphChild[] = options.pageBreak ? [new PageBreak()] : [];
  children.push(new TextRun({ text, bold: options.bold }));
  return new Paragraph({ alignment: AlignmentType.CENTER, spacing: DOUBLE, children });
}

/** The author's last word, the title in capitals, the page number: Smith / THE ROAD / 7. */
export function runningHead(title: string, author: string): string {
  const words = author.trim().split(/\s+/u).filter(Boolean);
  return `${words.length ? words[words.length - 1] : 'Author'} / ${title.toUpperCase()} / `;
}

function bodyParagraphs(document: Document, pictures: Map<string, WordPicture>): Paragraph[] {
  const out: Paragraph[] = [];
  let chapterSeen = false;
  let afterBody = false;
  let orderedInstance = 0;
  let previous: Block['type'] | undefined;
  for (const block of document.blocks as Block[]) {
    const wasBody = afterBody;
    afterBody = false;
    // The title page ends with its own page break; a second one at once would leave a blank page.
    const freshPage = previous === 'titlePage';
    previous = block.type;
    switch (block.type) {
      case 'titlePage':
        out.push(
          new Paragraph({ spacing: { before: TITLE_DROP } }),
          centredLine(block.title, { bold: true }),
          centredLine(block.author),
          new Paragraph({ children: [new PageBreak()] }),
        );
        break;
      case 'partBreak':
        out.push(centredLine(block.text, { bold: true, pageBreak: !freshPage }));
        break;
      case 'matterBreak':
        out.push(centredLine(block.title, { bold: true, pageBreak: !freshPage }), new Paragraph({}));
        break;
      case 'chapterBreak':
        // The first chapter follows whatever came before on the same page.
        out.push(centredLine(block.heading, { bold: true, pageBreak: chapterSeen }));
        if (block.subheading) out.push(centredLine(block.subheading));
        out.push(new Paragraph({}));
        chapterSeen = true;
        break;
      case 'sceneBreak':
        out.push(centredLine(block.text));
        break;
      case 'paragraph':
        out.push(
          new Paragraph({
            children: runsOf(block.runs),
            spacing: DOUBLE,
            alignment: alignment(block.align),
            indent: wasBody && !block.align ? { firstLine: INDENT } : undefined,
          }),
        );
        afterBody = true;
        break;
      case 'heading':
        out.push(centredLine(plainText(block.runs), { bold: true }));
        break;
      case 'quote':
        for (const p of block.paragraphs) {
          out.push(
            new Paragraph({
              children: runsOf(p.runs),
              spacing: DOUBLE,
              alignment: alignment(p.align),
              indent: { left: INDENT, right: INDENT },
            }),
          );
        }
        break;
      case 'verse':
        for (const line of block.lines) out.push(new Paragraph({ children: runsOf(line), indent: { left: INDENT } }));
        break;
      case 'list':
        for (const item of block.items) {
          out.push(
            new Paragraph({
              children: runsOf(item),
              spacing: DOUBLE,
              ...(block.ordered ? { numbering: { reference: ORDERED, level: 0, instance: orderedInstance } } : { bullet: { level: 0 } }),
            }),
          );
        }
        if (block.ordered) orderedInstance++;
        break;
      case 'image': {
        const picture = pictures.get(block.name);
        if (picture && picture.ratio > 0 && Number.isFinite(picture.ratio)) {
          const exact = TEXT_WIDTH_PX * pictureFraction[block.placement];
          const width = Math.round(exact);
          const height = Math.round(exact / picture.ratio);
          out.push(
            new Paragraph({
              alignment: AlignmentType.CENTER,
              children: [new ImageRun({ type: picture.type, data: picture.bytes, transformation: { width, height }, altText: { name: block.name, description: block.alt, title: block.alt } })],
            }),
          );
        } else out.push(centredLine(`[${block.alt || block.name}]`));
        break;
      }
    }
  }
  return out;
}

// The manuscript face is rarely installed; declared as a fixed-pitch modern face with a common
// alternative, a reader without it still sets the book in a monospaced face.
const FONT_TABLE =
  '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' +
  '<w:fonts xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">' +
  '<w:font w:name="Courier Prime"><w:altName w:val="Courier New"/><w:family w:val="modern"/><w:pitch w:val="fixed"/></w:font>' +
  '<w:font w:name="Courier New"><w:panose1 w:val="02070309020205020404"/><w:charset w:val="00"/><w:family w:val="modern"/><w:pitch w:val="fixed"/></w:font>' +
  '</w:fonts>';

const XML_PART = /\.(xml|rels)$/;

/** The package, refused when any XML part of it could not be read back. */
function checkedParts(files: Map<string, string | Uint8Array>): Map<string, string | Uint8Array> {
  for (const [name, data] of files) {
    if (!XML_PART.test(name)) continue;
    if (holdsForbiddenXml(typeof data === 'string' ? data : strFromU8(data))) {
      throw new Error(`The Word document could not be made: ${name} would hold characters Word cannot read.`);
    }
  }
  return files;
}

/** The bytes of a .docx package of the compiled book; pictures missing from the map stand as [alt text]. */
export async function writeWordDocument(book: Document, pictures: Map<string, WordPicture> = new Map()): Promise<Uint8Array> {
  // Text XML cannot carry is dropped here, so one stray character never makes the file unreadable.
  const document = xmlSafe(book);
  const media = mediaStandIns(pictures);
  const word = new WordPackage({
    title: document.title,
    creator: document.author.trim() === '' ? 'Unknown' : document.author,
    styles: { default: { document: { run: { font: 'Courier Prime', size: 24 } } } },
    numbering: {
      config: [
        {
          reference: ORDERED,
          levels: [
            {
              level: 0,
              format: LevelFormat.DECIMAL,
              text: '%1.',
              alignment: AlignmentType.START,
              style: { paragraph: { indent: { left: 1080, hanging: 360 } } },
            },
          ],
        },
      ],
    },
    sections: [
      {
        properties: {
          page: {
            size: { width: A4.width, height: A4.height },
            margin: { top: INCH, right: INCH, bottom: INCH, left: INCH, header: HEADER_DISTANCE, footer: HEADER_DISTANCE },
          },
        },
        headers: {
          default: new Header({
            children: [
              new Paragraph({
                alignment: AlignmentType.RIGHT,
                children: [new TextRun(runningHead(document.title, document.author)), new TextRun({ children: [PageNumber.CURRENT] })],
              }),
            ],
          }),
        },
        footers: { default: new Footer({ children: [new Paragraph({})] }) },
        children: bodyParagraphs(document, media.pictures),
      },
    ],
  });
  return zipPackage(media.withRealBytes(checkedParts(packageFiles(word))));
}

/**
 * The Word library names every picture by a SHA-1 of its bytes, worked out in script: a quarter of a
 * second for a book's photographs. It is given a short stand-in for each picture instead (its name, which
 * is unique in the book, so each picture still becomes one file however often it is shown), and the
 * package's media files, which are the stand-ins themselves, get the pictures' bytes back.
 */
function mediaStandIns(pictures: Map<string, WordPicture>) {
  const realBytes = new Map<Uint8Array, Uint8Array>();
  const encoder = new TextEncoder();
  const standing = new Map(
    [...pictures].map(([name, picture]): [string, WordPicture] => {
      const standIn = encoder.encode(name);
      realBytes.set(standIn, picture.bytes);
      return [name, { ...picture, bytes: standIn }];
    }),
  );
  const withRealBytes = (parts: Map<string, string | Uint8Array>) =>
    new Map([...parts].map(([path, data]): [string, string | Uint8Array] => [path, (typeof data !== 'string' && realBytes.get(data)) || data]));
  return { pictures: standing, withRealBytes };
}

// The library's own packer deflates every part, the pictures too; its compiler gives the parts (with our
// font table in place of its own), which are zipped here with the pictures stored as they are.
type FileOverride = { path: string; data: string };
type PackageCompiler = { compile(file: WordPackage, prettify?: unknown, overrides?: FileOverride[]): Map<string, string | Uint8Array> };
const packageFiles = (word: WordPackage) =>
  (Packer as unknown as { compiler: PackageCompiler }).compiler.compile(word, undefined, [{ path: 'word/fontTable.xml', data: FONT_TABLE }]);
