// The EPUB package: its order and storage, its documents, and epubcheck's verdict on a fixture book
// with parts, matter, pictures, verse, drop initials, hostile text and every book font.
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { strFromU8, unzipSync } from 'fflate';
import { afterAll, describe, expect, it } from 'vitest';
import { ebookFontSources } from '../../build/ebookFonts';
import { compileBook, compileSettingsFor, defaultBookContent, type Block, type Document } from '../compile';
import { FIXTURE_EXCLUDED, FIXTURE_PICTURE, fixtureBook } from '../compile/fixture';
import { solidPng } from '../export/testPicture';
import { writeEpub, type EpubCover, type EpubPicture } from './epub';
import { fontFaceFiles, themeStyle, type BookStyle } from './style';
import { budget } from '../testBudget';

const fontFiles = ebookFontSources();
const allFaces = new Map([...fontFiles].map(([file, path]) => [file, new Uint8Array(readFileSync(path))]));
const png = solidPng(40, 30);
const COVER = 'c0000000-0000-4000-8000-000000000002.png';

function fixtureDocument(): Document {
  const { tree, matter } = fixtureBook();
  const settings = compileSettingsFor({ ...defaultBookContent(), excludedChapterIds: FIXTURE_EXCLUDED, skipStatuses: ['todo'] }, 'ebook');
  const doc = compileBook(tree, settings, matter);
  // A chapter of awkward text: quotes before the initial, control characters, links of every kind,
  // a missing picture and entities HTML knows but XML does not.
  const awkward: Block[] = [
    { type: 'chapterBreak', id: 'x', heading: 'Chapter 9', subheading: '"Odds" & <ends>' },
    { type: 'paragraph', runs: [{ text: '"Well\u0007," ' }, { text: 'she', italic: true }, { text: " said... it's &nbsp; © \uD800 fine" }] },
    { type: 'paragraph', runs: [{ text: 'run', href: 'javascript:alert(1)' }, { text: ' next', href: 'chapter2.html' }, { text: ' web', href: 'https://example.org/?a=1&b=2' }, { text: ' mail', href: 'mailto:ann@example.org' }] },
    { type: 'image', name: 'd0000000-0000-4000-8000-000000000009.png', alt: 'missing', placement: 'full' },
    { type: 'image', name: FIXTURE_PICTURE, alt: 'wrapped', placement: 'wrapRight' },
    { type: 'verse', lines: [[{ text: 'one' }], [{ text: 'two', bold: true }]] },
    { type: 'list', ordered: false, items: [[{ text: 'a' }], [{ text: 'b' }]] },
    { type: 'sceneBreak', text: '#' },
    { type: 'paragraph', runs: [{ text: 'The note read:' }, { text: '', break: true }, { text: '"Come home," it said. ' }, { text: '', break: true }, { text: "'Tis rock 'n' roll." }] },
    { type: 'paragraph', runs: [{ text: 'End.' }], align: 'right' },
  ];
  const back = doc.blocks.findIndex((b, i) => i > 0 && b.type === 'matterBreak' && doc.blocks.slice(i).every((x) => x.type !== 'chapterBreak'));
  doc.blocks.splice(back < 0 ? doc.blocks.length : back, 0, ...awkward);
  return doc;
}

const pictures = new Map<string, EpubPicture>([[FIXTURE_PICTURE, { bytes: png, type: 'image/png' }]]);
const cover: EpubCover = { name: COVER, bytes: solidPng(60, 90), type: 'image/png' };

/** Two looks between them use all eight fonts, both drop caps and a rule above the heading. */
function looks(): BookStyle[] {
  const a = themeStyle('classic');
  Object.assign(a.chapter, { fontId: 'baskerville', dropCap: 'sunken', dropCapFontId: 'inter' });
  a.part.fontId = 'crimson';
  a.titlePage.fontId = 'literata';
  const b = themeStyle('fantasy');
  Object.assign(b.chapter, { fontId: 'cinzel', dropCap: 'raised', dropCapLines: 2, dropCapFontId: 'chakra', ornament: 'rule', ornamentPosition: 'above' });
  b.part.fontId = 'chakra';
  b.titlePage.fontId = 'oswald';
  b.sceneBreak.ornament = 'none';
  return [a, b];
}

const entries = (bytes: Uint8Array) => unzipSync(bytes);

describe('the package', () => {
  it('starts with the stored mimetype and stores every entry in order', () => {
    const style = themeStyle('classic');
    const bytes = writeEpub(fixtureDocument(), style, allFaces, cover, pictures);
    expect(strFromU8(bytes.subarray(30, 38))).toBe('mimetype');
    expect(strFromU8(bytes.subarray(38, 58))).toBe('application/epub+zip');
    const names = Object.keys(entries(bytes));
    expect(names.slice(0, 9)).toEqual(['mimetype', 'META-INF/container.xml', ...fontFaceFiles(style).map((f) => `OEBPS/fonts/${f}`), 'OEBPS/style.css', `OEBPS/${COVER}`, 'OEBPS/cover.xhtml']);
    expect(names.slice(-3)).toEqual([`OEBPS/images/${FIXTURE_PICTURE}`, 'OEBPS/content.opf', 'OEBPS/nav.xhtml']);
    // Every local file header says "stored" (method 0).
    let at = 0;
    while (bytes[at] === 0x50 && bytes[at + 1] === 0x4b && bytes[at + 2] === 3) {
      expect(bytes[at + 8] | (bytes[at + 9]! << 8)).toBe(0);
      const size = bytes[at + 18]! | (bytes[at + 19]! << 8) | (bytes[at + 20]! << 16) | (bytes[at + 21]! << 24);
      at += 30 + (bytes[at + 26]! | (bytes[at + 27]! << 8)) + (bytes[at + 28]! | (bytes[at + 29]! << 8)) + size;
    }
  });

  it('names sections, the start of content and the contents from the compiled titles', () => {
    const doc: Document = {
      title: 'T', author: '', wordCount: 2, sceneCount: 2, chapterCount: 2,
      blocks: [
        { type: 'titlePage', title: 'T', author: '' },
        { type: 'chapterBreak', id: 'a', heading: 'Chapter 1', subheading: 'The Storm' },
        { type: 'paragraph', runs: [{ text: 'x' }] },
        { type: 'chapterBreak', id: 'b', heading: 'Chapter 2', subheading: '' },
        { type: 'paragraph', runs: [{ text: 'y' }] },
      ],
    };
    const files = entries(writeEpub(doc, themeStyle('modern'), new Map(), undefined, new Map(), { now: new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 678)), identifier: 'id-1' }));
    expect(Object.keys(files).filter((n) => n.endsWith('.xhtml'))).toEqual(['OEBPS/titlepage.xhtml', 'OEBPS/sec1.xhtml', 'OEBPS/sec2.xhtml', 'OEBPS/nav.xhtml']);
    const nav = strFromU8(files['OEBPS/nav.xhtml']!);
    expect(nav).toContain('<li><a href="sec1.xhtml">The Storm</a></li>');
    expect(nav).toContain('<li><a epub:type="bodymatter" href="sec1.xhtml">Start of content</a></li>');
    const opf = strFromU8(files['OEBPS/content.opf']!);
    expect(opf).toContain('<dc:identifier id="bookid">urn:uuid:id-1</dc:identifier>');
    expect(opf).toContain('<meta property="dcterms:modified">2026-01-02T03:04:05Z</meta>');
    expect(opf).toContain('<dc:creator>Unknown</dc:creator>');
    expect(strFromU8(files['OEBPS/sec1.xhtml']!)).toContain('<body epub:type="bodymatter">');
    expect(strFromU8(files['OEBPS/sec2.xhtml']!)).toContain('<body>');
    // Without faces the style sheet names none, so readers fall back along the stacks.
    expect(strFromU8(files['OEBPS/style.css']!)).not.toContain('@font-face');
  });

  it('keeps faces that arrived but drops the @font-face rules when one is missing', () => {
    const style = themeStyle('fantasy');
    const some = new Map([...allFaces].filter(([f]) => f !== 'cinzel-700-normal.woff2'));
    const files = entries(writeEpub(fixtureDocument(), style, some, undefined, pictures));
    expect(Object.keys(files).filter((n) => n.startsWith('OEBPS/fonts/'))).toHaveLength(5);
    expect(strFromU8(files['OEBPS/style.css']!)).not.toContain('@font-face');
    const full = entries(writeEpub(fixtureDocument(), style, allFaces, undefined, pictures));
    expect(strFromU8(full['OEBPS/style.css']!).match(/@font-face/g)).toHaveLength(6);
  });

  it('differs between two exports only in the identifier and the time', () => {
    const doc = fixtureDocument();
    const style = themeStyle('romance');
    const one = entries(writeEpub(doc, style, allFaces, cover, pictures, { now: new Date(Date.UTC(2026, 0, 1)), identifier: 'a' }));
    const two = entries(writeEpub(doc, style, allFaces, cover, pictures, { now: new Date(Date.UTC(2026, 0, 2)), identifier: 'b' }));
    expect(Object.keys(one)).toEqual(Object.keys(two));
    for (const name of Object.keys(one)) {
      if (name === 'OEBPS/content.opf') continue;
      expect(one[name], name).toEqual(two[name]);
    }
    const clean = (b: Uint8Array) => strFromU8(b).replace(/urn:uuid:\w+/, '').replace(/\d{4}-\d\d-\d\dT[\d:]+Z/, '');
    expect(clean(one['OEBPS/content.opf']!)).toBe(clean(two['OEBPS/content.opf']!));
  });

  it('points at no picture it does not hold and leaves out pictures of other types', () => {
    const odd = new Map<string, EpubPicture>([...pictures, ['../evil.png', { bytes: png, type: 'image/png' }]]);
    const files = entries(writeEpub(fixtureDocument(), themeStyle('classic'), new Map(), { ...cover, type: 'image/webp' }, odd));
    const all = Object.keys(files).filter((n) => n.endsWith('.xhtml')).map((n) => strFromU8(files[n]!)).join('\n');
    expect(all).not.toContain('d0000000-0000-4000-8000-000000000009.png');
    expect(all).toContain(`images/${FIXTURE_PICTURE}`);
    expect(Object.keys(files)).not.toContain('OEBPS/cover.xhtml');
    expect(Object.keys(files).some((n) => n.includes('evil'))).toBe(false);
  });

  it('opens the quotation mark at the head of a new line', () => {
    const files = entries(writeEpub(fixtureDocument(), themeStyle('classic'), new Map(), undefined, pictures));
    const all = Object.keys(files).filter((n) => n.endsWith('.xhtml')).map((n) => strFromU8(files[n]!)).join('\n');
    expect(all).toContain('The note read:<br/>“Come home,” it said. <br/>’Tis rock ’n’ roll.');
  });

  it('drops the characters XML forbids from the text and the titles', () => {
    const doc: Document = {
      title: 'The\uFFFE Road\uFFFF', author: 'Ann\u0001', wordCount: 1, sceneCount: 1, chapterCount: 1,
      blocks: [
        { type: 'chapterBreak', id: 'a', heading: 'One\uFFFE', subheading: '' },
        { type: 'paragraph', runs: [{ text: 'x\uFFFEy\uD800' }] },
      ],
    };
    const files = entries(writeEpub(doc, themeStyle('modern'), new Map(), undefined, new Map()));
    const text = Object.values(files).map((f) => strFromU8(f)).join('\n');
    expect(text).not.toMatch(/[\uFFFE\uFFFF\u0001\uFFFD]/);
    expect(strFromU8(files['OEBPS/content.opf']!)).toContain('<dc:title>The Road</dc:title>');
  });
});

const epubcheck = ['/usr/share/java/epubcheck.jar'].find(existsSync);
const dir = mkdtempSync(join(tmpdir(), 'tessalind-epub-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe.skipIf(!epubcheck)('epubcheck', () => {
  it.each(looks().map((style, i) => [i, style] as const))('accepts the fixture book in look %i with no errors and no warnings', async (i, style) => {
    const file = join(dir, `book-${i}.epub`);
    writeFileSync(file, writeEpub(fixtureDocument(), style, allFaces, i === 0 ? cover : undefined, pictures));
    const result = await promisify(execFile)('java', ['-jar', epubcheck!, '--failonwarnings', file]).catch((e: { stdout: string; stderr: string }) => e);
    expect(`${result.stdout}\n${result.stderr}`).toContain('No errors or warnings detected');
  }, budget(180_000));
});
