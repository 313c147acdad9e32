import { strFromU8, unzipSync } from 'fflate';
import { SaxesParser } from 'saxes';
import { describe, expect, it } from 'vitest';
import type { Block, Document, Run } from '../compile';
import { prepareWordPictures, type PictureSource } from './pictures';
import { solidPng } from './testPicture';
import { writeWordDocument, type WordPicture } from './word';

const book = (blocks: Block[], title = 'The Road', author = 'Ann Marie Smith'): Document => ({ title, author, blocks, wordCount: 0, sceneCount: 0, chapterCount: 0 });
const p = (text: string, extra: Partial<Block & { type: 'paragraph' }> = {}): Block => ({ type: 'paragraph', runs: [{ text }], ...extra });
const chapter = (heading: string, subheading = ''): Block => ({ type: 'chapterBreak', id: heading, heading, subheading });

async function parts(doc: Document, pictures?: Map<string, WordPicture>) {
  const files = unzipSync(await writeWordDocument(doc, pictures));
  const text = (name: string) => strFromU8(files[name]);
  return { files, text };
}

interface Para {
  text: string;
  xml: string;
}
/** The body's paragraphs with their text, in order. */
function paragraphs(xml: string): Para[] {
  const body = xml.slice(xml.indexOf('<w:body>'));
  return [...body.matchAll(/<w:p>(.*?)<\/w:p>|<w:p\/>/gs)].map((m) => ({
    xml: m[1] ?? '',
    text: [...(m[1] ?? '').matchAll(/<w:t[^>]*>([^<]*)<\/w:t>/g)].map((t) => t[1]).join(''),
  }));
}
const find = (ps: Para[], text: string) => {
  const found = ps.find((x) => x.text === text);
  if (!found) throw new Error(`no paragraph "${text}" in ${ps.map((x) => x.text).join(' | ')}`);
  return found;
};
const indented = (x: Para) => /w:firstLine="720"/.test(x.xml);
const breaksPage = (x: Para) => /<w:br w:type="page"\/>/.test(x.xml);

describe('writeWordDocument', () => {
  it('indents a paragraph only after a body paragraph without alignment', async () => {
    const { text } = await parts(book([
      chapter('Chapter 1'), p('p1'), p('p2'), p('centred', { align: 'center' }), p('p4'),
      { type: 'sceneBreak', text: '#' }, p('p5'),
      { type: 'quote', paragraphs: [{ runs: [{ text: 'q' }] }] }, p('p6'),
      { type: 'list', ordered: false, items: [[{ text: 'li' }]] }, p('p7'),
      { type: 'image', name: 'missing.png', alt: '', placement: 'full' }, p('p8'),
      { type: 'heading', level: 2, runs: [{ text: 'h' }] }, p('p9'), p('p10', { align: 'right' }),
    ]));
    const ps = paragraphs(text('word/document.xml'));
    const expected: Record<string, boolean> = { p1: false, p2: true, centred: false, p4: true, p5: false, p6: false, p7: false, p8: false, p9: false, p10: false };
    for (const [t, want] of Object.entries(expected)) expect([t, indented(find(ps, t))]).toEqual([t, want]);
    expect(find(ps, '[missing.png]').xml).toMatch(/w:jc w:val="center"/);
    expect(find(ps, 'q').xml).toMatch(/w:left="720" w:right="720"|w:right="720" w:left="720"/);
  });

  it('breaks pages after the title page and before every chapter but the first', async () => {
    const { text } = await parts(book([
      { type: 'titlePage', title: 'The Road', author: 'Ann' },
      { type: 'partBreak', text: 'Book One' }, chapter('Chapter 1', 'Rain'), p('a'), chapter('Chapter 2'), p('b'),
      { type: 'partBreak', text: 'Book Two' }, chapter('Chapter 3'), p('c'),
      { type: 'matterBreak', title: 'About the author', kind: 'aboutAuthor' },
    ]));
    const ps = paragraphs(text('word/document.xml'));
    const titleAt = ps.findIndex((x) => x.text === 'The Road');
    expect(ps[titleAt - 1].xml).toMatch(/w:before="2880"/);
    expect(ps[titleAt + 1].text).toBe('Ann');
    expect(breaksPage(ps[titleAt + 2]) && ps[titleAt + 2].text).toBe('');
    expect(['Book One', 'Chapter 1', 'Rain', 'Chapter 2', 'Book Two', 'Chapter 3', 'About the author'].map((t) => breaksPage(find(ps, t)))).toEqual([
      false, false, false, true, true, true, true,
    ]);
    expect(find(ps, 'Chapter 1').xml).toMatch(/<w:b\/>/);
    // Right after the title page's own break, a part or matter page does not break again.
    const { text: again } = await parts(book([{ type: 'titlePage', title: 'T', author: '' }, { type: 'matterBreak', title: 'Dedication', kind: null }, { type: 'partBreak', text: 'One' }]));
    expect(['Dedication', 'One'].map((t) => breaksPage(find(paragraphs(again('word/document.xml')), t)))).toEqual([false, true]);
    expect(find(ps, 'Rain').xml).not.toMatch(/<w:b\/>/);
    expect(find(ps, 'Chapter 1').xml).toMatch(/w:line="480" w:lineRule="auto"/);
  });

  it('sets up an A4 manuscript in Courier Prime with the running head and core properties', async () => {
    const { text } = await parts(book([p('x')]));
    const doc = text('word/document.xml');
    expect(doc).toMatch(/<w:pgSz w:w="11906" w:h="16838"/);
    expect(doc).toMatch(/w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708"/);
    expect(text('word/styles.xml')).toMatch(/<w:rFonts w:ascii="Courier Prime"[^>]*\/>\s*<w:sz w:val="24"\/>/);
    const header = text('word/header1.xml');
    expect(header).toContain('Smith / THE ROAD / ');
    expect(header).toMatch(/PAGE/);
    expect(header).toMatch(/w:jc w:val="right"/);
    const core = text('docProps/core.xml');
    expect(core).toContain('<dc:title>The Road</dc:title>');
    expect(core).toContain('<dc:creator>Ann Marie Smith</dc:creator>');
    const anonymous = await parts(book([p('x')], 'The Road', '  '));
    expect(anonymous.text('word/header1.xml')).toContain('Author / THE ROAD / ');
    expect(anonymous.text('docProps/core.xml')).toContain('<dc:creator>Unknown</dc:creator>');
  });

  it('declares the manuscript face as fixed-pitch with a monospaced alternative', async () => {
    const fonts = (await parts(book([p('x')]))).text('word/fontTable.xml');
    expect(fonts).toContain('<w:font w:name="Courier Prime"><w:altName w:val="Courier New"/><w:family w:val="modern"/><w:pitch w:val="fixed"/></w:font>');
  });

  it('drops the characters XML forbids, so every part of the package still reads', async () => {
    const bad = '\uFFFE\uFFFF\u0001\uD800';
    const { files, text } = await parts(
      book([chapter(`One${bad}`), p(`Text${bad} here`), { type: 'heading', level: 1, runs: [{ text: `Head${bad}` }] }, { type: 'sceneBreak', text: `#${bad}` }], `The${bad} Road`, `Ann${bad} Smith`),
    );
    for (const name of Object.keys(files).filter((n) => /\.(xml|rels)$/.test(n))) {
      const parser = new SaxesParser();
      expect(() => parser.write(text(name)).close(), name).not.toThrow();
    }
    expect(text('docProps/core.xml')).toContain('<dc:title>The Road</dc:title>');
    expect(text('word/header1.xml')).toContain('Smith / THE ROAD / ');
    expect(paragraphs(text('word/document.xml')).map((x) => x.text)).toEqual(expect.arrayContaining(['One', 'Text here', 'Head', '#']));
  });

  it('restarts each ordered list at 1 and bullets the others', async () => {
    const list = (ordered: boolean): Block => ({ type: 'list', ordered, items: [[{ text: `${ordered}1` }], [{ text: `${ordered}2` }]] });
    const { text } = await parts(book([list(true), p('between'), list(true), list(false)]));
    const ps = paragraphs(text('word/document.xml'));
    const numId = (t: string) => /<w:numId w:val="(\d+)"\/>/.exec(find(ps, t).xml)?.[1];
    const first = ps.filter((x) => x.text === 'true1').map((x) => /<w:numId w:val="(\d+)"\/>/.exec(x.xml)?.[1]);
    expect(first).toHaveLength(2);
    expect(first[0]).not.toBe(first[1]);
    expect(new Set([first[0], first[1], numId('false1')]).size).toBe(3);
    expect(numId('true2')).toBeDefined();
    const numbering = text('word/numbering.xml');
    expect(numbering).toMatch(/<w:lvlText w:val="%1."\/>/);
    expect(numbering).toMatch(/w:left="1080" w:hanging="360"/);
    expect(numbering).toContain('●');
  });

  it('keeps marks, line breaks and links in runs', async () => {
    const runs: Run[] = [{ text: 'bold', bold: true }, { text: '', break: true }, { text: 'it', italic: true, strike: true }, { text: 'link', href: 'https://example.org/' }];
    const { text } = await parts(book([{ type: 'paragraph', runs }]));
    const doc = text('word/document.xml');
    expect(doc).toMatch(/<w:b\/>.*<w:t xml:space="preserve">bold<\/w:t>/s);
    expect(doc).toMatch(/<w:r><w:br\/><\/w:r>/);
    expect(doc).toMatch(/<w:i\/>.*<w:strike\/>|<w:strike\/>.*<w:i\/>/s);
    expect(doc).toMatch(/<w:hyperlink [^>]*r:id="[^"]+"[^>]*>.*link<\/w:t>.*<\/w:hyperlink>/s);
    expect(text('word/_rels/document.xml.rels')).toContain('Target="https://example.org/" TargetMode="External"');
  });

  it('sizes pictures by placement and ratio', async () => {
    const png = solidPng(4, 2);
    const pictures = new Map<string, WordPicture>([['a.png', { bytes: png, type: 'png', ratio: 2 }]]);
    const image = (placement: 'half' | 'small' | 'wrapLeft' | 'page'): Block => ({ type: 'image', name: 'a.png', alt: 'Map', placement });
    const { text, files } = await parts(book([image('half'), image('small'), image('wrapLeft'), image('page')]), pictures);
    const extents = [...text('word/document.xml').matchAll(/<wp:extent cx="(\d+)" cy="(\d+)"\/>/g)].map((m) => [Number(m[1]) / 9525, Number(m[2]) / 9525]);
    expect(extents).toEqual([[234, 117], [140, 70], [164, 82], [468, 234]]);
    expect(Object.keys(files).filter((f) => f.startsWith('word/media/')).length).toBeGreaterThan(0);
  });

  it('stores pictures as they are and deflates the text parts', async () => {
    const pictures = new Map<string, WordPicture>([['a.png', { bytes: solidPng(64, 64), type: 'png', ratio: 1 }]]);
    const bytes = await writeWordDocument(book([p('Some words. '.repeat(200)), { type: 'image', name: 'a.png', alt: 'Map', placement: 'full' }]), pictures);
    const methods = new Map<string, number>();
    unzipSync(bytes, { filter: (f) => (methods.set(f.name, f.compression), true) });
    const media = [...methods].filter(([name]) => name.startsWith('word/media/'));
    expect(media.length).toBe(1);
    expect(media.every(([, method]) => method === 0)).toBe(true);
    expect(methods.get('word/document.xml')).toBe(8);
  });

  it('packs each picture once, with its own bytes, however often the book shows it', async () => {
    const a = solidPng(8, 4);
    const b = solidPng(5, 5);
    const pictures = new Map<string, WordPicture>([
      ['a.png', { bytes: a, type: 'png', ratio: 2 }],
      ['b.png', { bytes: b, type: 'png', ratio: 1 }],
    ]);
    const image = (name: string): Block => ({ type: 'image', name, alt: '', placement: 'full' });
    const { files, text } = await parts(book([image('a.png'), image('b.png'), image('a.png')]), pictures);
    const media = Object.entries(files).filter(([name]) => name.startsWith('word/media/'));
    expect(media.map(([, bytes]) => bytes.join()).sort()).toEqual([a.join(), b.join()].sort());
    const rels = text('word/_rels/document.xml.rels');
    const targets = [...text('word/document.xml').matchAll(/r:embed="([^"]+)"/g)].map((m) => rels.match(new RegExp(`Id="${m[1]}"[^>]*Target="([^"]+)"`))?.[1]);
    expect(targets[0]).toBe(targets[2]);
    expect(new Set(targets).size).toBe(2);
  });
});

describe('prepareWordPictures', () => {
  const doc = book([
    { type: 'image', name: 'wide.png', alt: '', placement: 'full' },
    { type: 'image', name: 'photo.JPEG', alt: '', placement: 'full' },
    { type: 'image', name: 'wide.png', alt: 'again', placement: 'half' },
    { type: 'image', name: 'drawing.svg', alt: '', placement: 'full' },
    { type: 'image', name: 'lost.png', alt: '', placement: 'full' },
    { type: 'image', name: 'broken.gif', alt: '', placement: 'full' },
    { type: 'image', name: 'wide.gif', alt: '', placement: 'full' },
  ]);
  it('types by extension, narrows what is wider than 1950 pixels and leaves out what cannot be read', async () => {
    const asked: string[] = [];
    const source: PictureSource = {
      bytes: async (name) => (name === 'lost.png' ? undefined : new Uint8Array([1])),
      size: async (name) => {
        if (name === 'broken.gif') throw new Error('cannot decode');
        return name.startsWith('wide') ? { width: 4000, height: 1000 } : { width: 300, height: 200 };
      },
      narrow: async (_bytes, mime, max) => {
        asked.push(`${mime} ${max}`);
        // A narrowed GIF is re-encoded as PNG.
        return mime === 'image/gif' ? solidPng(2, 1) : new Uint8Array([9]);
      },
    };
    const prepared = await prepareWordPictures(doc, source);
    expect([...prepared.keys()]).toEqual(['wide.png', 'photo.JPEG', 'wide.gif']);
    expect(prepared.get('wide.gif')?.type).toBe('png');
    expect(prepared.get('wide.png')).toEqual({ bytes: new Uint8Array([9]), type: 'png', ratio: 4 });
    // One that fits goes in as stored.
    expect(prepared.get('photo.JPEG')).toEqual({ bytes: new Uint8Array([1]), type: 'jpg', ratio: 1.5 });
    expect(asked).toEqual(['image/png 1950', 'image/gif 1950']);
  });

  it('keeps the book order of its pictures when they are ready out of order', async () => {
    const names = ['a.png', 'b.png', 'c.png', 'd.png', 'e.png', 'f.png'];
    const many = book(names.map((name) => ({ type: 'image', name, alt: '', placement: 'full' })));
    // The first pictures take longest, so later ones are ready first.
    let calls = 0;
    const source: PictureSource = {
      bytes: async () => new Uint8Array([1]),
      size: async () => ({ width: 10, height: 10 }),
      narrow: (bytes) => new Promise((resolve) => setTimeout(() => resolve(bytes), 5 * (names.length - calls++))),
    };
    const prepared = await prepareWordPictures(many, source);
    expect([...prepared.keys()]).toEqual(names);
  });
});
