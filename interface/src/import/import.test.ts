// @vitest-environment jsdom
import { describe, expect, test } from 'vitest';
import { AlignmentType, Document, HeadingLevel, Packer, PageBreak, Paragraph, TextRun } from 'docx';
import { Zip, ZipDeflate, strToU8, unzipSync, zipSync } from 'fflate';
import { buildImport, inlineNodes } from './build';
import { chapterNumber, detectStructure } from './detect';
import { markdownInline, readMarkdownManuscript } from './markdown';
import { paragraph, type ImportParagraph } from './types';
import { PART_LIMIT, TOO_LARGE, openWordPackage } from './package';
import { NOT_A_DOCX, TRACKED_CHANGES, elementsOf, readWordManuscript } from './word';
import { budget } from '../testBudget';

const md = (text: string) => readMarkdownManuscript(strToU8(text));
const importMarkdown = (text: string) => {
  const { paragraphs } = md(text);
  return buildImport(detectStructure(paragraphs), paragraphs);
};
const sceneTexts = (content: string) =>
  (JSON.parse(content).content as { content?: { text?: string }[] }[]).map((p) => (p.content ?? []).map((n) => n.text ?? '').join(''));
const long = 'This paragraph is long enough to count as prose that follows a heading in the manuscript, surely.';

describe('Markdown', () => {
  test('inline marks; markup in the text stays text', () => {
    expect(markdownInline('a *b* **c** ~~d~~ _e_ \\*f\\* snake_case_name <script>x</script>')).toBe(
      'a <em>b</em> <strong>c</strong> <del>d</del> <em>e</em> *f* snake_case_name &lt;script&gt;x&lt;/script&gt;',
    );
    expect(inlineNodes(markdownInline('<img src=x onerror=alert(1)> *hi*'))).toEqual([
      { type: 'text', text: '<img src=x onerror=alert(1)> ' },
      { type: 'text', text: 'hi', marks: [{ type: 'italic' }] },
    ]);
  });

  test('inline marks pair exactly as the nearest-closer rules say, whatever their mix', () => {
    // The rules written as pattern replacements, applied in their order.
    const byPatterns = (line: string) =>
      line
        .replace(/~~(.+?)~~/g, '<del>$1</del>')
        .replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>')
        .replace(/(?<!\*)\*(?!\s)([^*]*?)\*/g, '<em>$1</em>')
        .replace(/(?<![\p{L}\p{N}_\\])_(?!\s)([^_]*?)_/gu, '<em>$1</em>');
    const pieces = ['*', '**', '~~', '~', '_', ' ', 'a', '1', 'é', '\u2028', '\r', '𝒜', '\t'];
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) % pieces.length;
    for (let n = 0; n < 3000; n++) {
      const line = Array.from({ length: 1 + (n % 23) }, () => pieces[next()]).join('');
      expect(markdownInline(line), JSON.stringify(line)).toBe(byPatterns(line));
    }
  });

  test('a paragraph of 100,000 marks comes in whole, each rule passing over it once', () => {
    const paragraphOf = (marks: number) => '*em* **strong** ~~del~~ '.repeat(marks / 3);
    const nodes = JSON.parse(importMarkdown(`## One\n\n${paragraphOf(99999)}`).chapters[0].scenes[0].content).content[0].content;
    expect(nodes.filter((n: { marks?: unknown[] }) => n.marks).length).toBe(99999);

    // The characters the scans pass over: twice the paragraph is twice the work, not four times.
    const scanned = (line: string) => {
      const indexOf = String.prototype.indexOf;
      let total = 0;
      String.prototype.indexOf = function (this: string, search: string, from = 0) {
        const at = indexOf.call(this, search, from);
        if (this.length > 10000) total += (at < 0 ? this.length : at + search.length) - from;
        return at;
      };
      try {
        markdownInline(line);
      } finally {
        String.prototype.indexOf = indexOf;
      }
      return total;
    };
    const once = scanned(paragraphOf(99999));
    expect(once).toBeLessThan(4 * 2 * paragraphOf(99999).length);
    expect(scanned(paragraphOf(199998)) / once).toBeLessThan(2.1);
  }, budget(60_000));

  test.each([['* * *'], ['***'], ['---'], ['#'], ['❦']])('"%s" between stretches gives one scene per stretch', (mark) => {
    const book = importMarkdown(`## One\n\nFirst stretch.\n\n${mark}\n\nSecond stretch.\n\n${mark}\n\nThird.`);
    expect(book.chapters[0].scenes.map((s) => sceneTexts(s.content))).toEqual([['First stretch.'], ['Second stretch.'], ['Third.']]);
  });

  test('a title with an italic byline, chapters under level-two headings', () => {
    const book = importMarkdown(`---\nlayout: x\n---\n# My Novel\n\n*by A. Writer*\n\n## The Start\n\n${long}\n\n## The End\n\nDone.`);
    expect([book.title, book.author]).toEqual(['My Novel', 'A. Writer']);
    expect(book.chapters.map((c) => c.title)).toEqual(['The Start', 'The End']);
  });

  test('fences, lists, quotes and hard breaks', () => {
    const { paragraphs, warnings } = md('Line one  \nline two\n\n```\ncode\n```\n\n1. first\n2. second\n- bullet\n\n> quoted\n> more');
    expect(paragraphs.map((p) => p.html)).toEqual([
      'Line one<br> line two',
      'code',
      '<li data-ordered="1">first</li>',
      '<li data-ordered="1">second</li>',
      '<li>bullet</li>',
      'quoted more',
    ]);
    expect(warnings).toEqual(['Code blocks were brought in as ordinary paragraphs.']);
  });
});

describe('structure', () => {
  const p = (text: string, fields: Partial<ImportParagraph> = {}) => paragraph({ text, html: text, ...fields });
  const kinds = (ps: ImportParagraph[]) => detectStructure(ps).map((g) => (g.title ? `${g.kind}:${g.title}` : g.kind));

  test.each([
    ['12', true],
    ['Chapter Twelve.', true],
    ['two hundred', true],
    ['CC', true],
    ['two hundred and one', false],
    ['CCI', false],
    ['Chapter', false],
  ] as const)('"%s" reads as a chapter number: %s', (text, is) => expect(chapterNumber(text).is).toBe(is));

  const cases: [string, ImportParagraph[], string[]][] = [
    ['two lines: Chapter / One', [p('Chapter'), p('One'), p(long)], ['chapterName', 'chapter:Chapter One', 'prose']],
    ['named below: Chapter 1 / The Beginning', [p('Chapter 1'), p('The Beginning'), p(long)], ['chapter:The Beginning', 'chapterName', 'prose']],
    ['a part across two lines', [p('Part'), p('Two'), p(long)], ['chapterName', 'part:Part Two', 'prose']],
    ['short centred bold (0.45)', [p('Arrival', { alignment: 'center', bold: true }), p('Short.')], ['chapter:Arrival', 'prose']],
    ['capitals before long prose (0.30)', [p('ARRIVAL'), p(long)], ['prose', 'prose']],
    ['bold capitals (0.35)', [p('ARRIVAL', { bold: true }), p('Short.')], ['chapter:ARRIVAL', 'prose']],
    ['a new page (0.35)', [p('Arrival', { pageBreakBefore: true }), p('Then.')], ['chapter:Arrival', 'prose']],
    ['prologue and matter', [p('PROLOGUE'), p('Then.'), p('Acknowledgements'), p('Thanks.')], ['chapter:PROLOGUE', 'prose', 'matter:Acknowledgements', 'prose']],
    [
      'title, author and front matter',
      [p('The Book'), p('by Jo Bloggs'), p('For my mother.'), p('1'), p(long)],
      ['title:The Book', 'author:Jo Bloggs', 'matter:Front matter', 'chapter:1', 'prose'],
    ],
  ];
  test.each(cases)('%s', (_, ps, want) => expect(kinds(ps)).toEqual(want));

  test('a heading straight after a heading gives the first an empty scene', () => {
    const ps = [p('1'), p('2'), p('Text.')];
    const book = buildImport(detectStructure(ps), ps);
    expect(book.chapters.map((c) => [c.title, c.scenes.map((s) => [s.title, s.wordCount])])).toEqual([
      ['1', [['Scene 1', 0]]],
      ['2', [['Scene 1', 1]]],
    ]);
  });

  test('prose no heading claims is kept in a chapter of its own', () => {
    const plain = [p('It was a dark night.'), p('The end came.')];
    const book = buildImport(detectStructure(plain), plain);
    expect(book.chapters).toHaveLength(1);
    expect(sceneTexts(book.chapters[0].scenes[0].content)).toEqual(['It was a dark night.', 'The end came.']);

    const parted = [p('1'), p('Text.'), p('Part Two'), p('An opening of the part.'), p('2'), p('Chapter text.')];
    const withPart = buildImport(detectStructure(parted), parted);
    expect(withPart.parts[1].chapters.map((c) => [c.title, sceneTexts(c.scenes[0].content)])).toEqual([
      ['', ['An opening of the part.']],
      ['2', ['Chapter text.']],
    ]);
  });
});

describe('Word', () => {
  const docx = async (children: Paragraph[]) => new Uint8Array(await Packer.toArrayBuffer(new Document({ sections: [{ children }] })));

  test('styles, alignment, bold and page breaks guide the structure', async () => {
    const bytes = await docx([
      new Paragraph({ children: [new TextRun('The Salt Road')] }),
      new Paragraph({ text: 'Departure', heading: HeadingLevel.HEADING_1 }),
      new Paragraph({ children: [new TextRun(long), new TextRun({ text: ' in italics', italics: true })] }),
      new Paragraph({ children: [new PageBreak()] }),
      new Paragraph({ children: [new TextRun('Arrival')] }),
      new Paragraph({ children: [new TextRun('Short text.')] }),
      new Paragraph({ alignment: AlignmentType.CENTER, children: [new TextRun({ text: 'Return', bold: true })] }),
      new Paragraph({ children: [new TextRun('The end.')] }),
    ]);
    const { paragraphs, warnings } = await readWordManuscript(bytes);
    expect(warnings).toEqual([]);
    expect(paragraphs.map((x) => [x.text, x.pageBreakBefore, x.bold])).toEqual([
      ['The Salt Road', false, false],
      ['Departure', false, false],
      [`${long} in italics`, false, false],
      ['Arrival', true, false],
      ['Short text.', false, false],
      ['Return', false, true],
      ['The end.', false, false],
    ]);
    const book = buildImport(detectStructure(paragraphs), paragraphs);
    expect(book.title).toBe('The Salt Road');
    expect(book.chapters.map((c) => c.title)).toEqual(['Departure', 'Arrival', 'Return']);
    expect(JSON.parse(book.chapters[0].scenes[0].content).content[0].content[1]).toEqual({ type: 'text', text: ' in italics', marks: [{ type: 'italic' }] });
  });

  test("the reader's HTML is taken apart as a page's parser would", () => {
    // What a page's parser gives, as the reference.
    const byParser = (html: string) => {
      const doc = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html');
      return [...doc.body.querySelectorAll('h1, h2, h3, h4, h5, h6, p, li')].flatMap((el) => {
        if (el.tagName === 'LI') {
          const copy = el.cloneNode(true) as Element;
          copy.querySelectorAll('ul, ol').forEach((list) => list.remove());
          return [{ html: `<li${el.parentElement?.tagName === 'OL' ? ' data-ordered="1"' : ''}>${copy.innerHTML}</li>`, heading: null }];
        }
        return el.closest('li') ? [] : [{ html: el.innerHTML, heading: el.tagName.startsWith('H') ? Number(el.tagName[1]) : null }];
      });
    };
    const html = [
      '<h1>Title</h1><p>One&nbsp;two\u00a0three <strong>bold <em>both</em></strong><br />next &amp; &lt;last&gt;</p>',
      '<ul><li>first<ul><li>inner <s>struck</s><ol><li>deepest</li></ol></li></ul> after</li><li>second</li></ul>',
      '<ol><li>ordered</li></ol><table><tr><td><p>cell</p></td></tr></table><h3>Small</h3><p></p>',
      '<p>note<sup><a href="#footnote-1" id="footnote-ref-1">[1]</a></sup><img src="" alt="a &quot;b&quot;" /></p>',
      '<ol><li id="footnote-1"><p>The note. <a href="#footnote-ref-1">↑</a></p></li></ol>',
    ].join('');
    expect(elementsOf(html)).toEqual(byParser(html));
  });

  test('a package that unpacks beyond the limit (a zip bomb) is refused before it fills the memory', async () => {
    // 101 MB of zeros in word/document.xml, built a megabyte at a time: the file itself is about 100 KB.
    const chunks: Uint8Array[] = [];
    const zip = new Zip((_, data) => chunks.push(data));
    const part = new ZipDeflate('word/document.xml', { level: 1 });
    zip.add(part);
    const zeros = new Uint8Array(1024 * 1024);
    for (let i = 0; i < 101; i++) part.push(zeros);
    part.push(new Uint8Array(0), true);
    zip.end();
    const bomb = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
    chunks.reduce((at, c) => (bomb.set(c, at), at + c.length), 0);
    expect(bomb.length).toBeLessThan(200_000);
    await expect(readWordManuscript(bomb)).rejects.toThrow(TOO_LARGE(PART_LIMIT));

    // Parts each within the limit that together pass the limit of the whole.
    const parts = { 'word/document.xml': new Uint8Array(600), 'word/styles.xml': new Uint8Array(600), 'word/media/a.png': new Uint8Array(600) };
    expect(() => openWordPackage(zipSync(parts), { part: 1000, whole: 1500 })).toThrow(TOO_LARGE(1500));
    expect(() => openWordPackage(zipSync(parts), { part: 500, whole: 5000 })).toThrow(TOO_LARGE(500));
    const opened = openWordPackage(zipSync(parts), { part: 1000, whole: 2000 });
    expect(unzipSync(opened.checked)['word/media/a.png']).toEqual(new Uint8Array(0));
    expect(unzipSync(opened.checked)['word/styles.xml']).toEqual(new Uint8Array(600));
  }, budget(60_000));

  test('tracked changes, damaged files and files that are not Word documents are refused', async () => {
    const tracked = zipSync({ 'word/document.xml': strToU8('<w:document><w:body><w:p><w:ins w:id="1"><w:r><w:t>x</w:t></w:r></w:ins></w:p></w:body></w:document>') });
    await expect(readWordManuscript(tracked)).rejects.toThrow(TRACKED_CHANGES);
    await expect(readWordManuscript(strToU8('just some text'))).rejects.toThrow(NOT_A_DOCX);
    await expect(readWordManuscript(zipSync({ 'other.txt': strToU8('x') }))).rejects.toThrow(NOT_A_DOCX);
  });
});
