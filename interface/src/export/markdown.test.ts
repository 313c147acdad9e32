import { describe, expect, it } from 'vitest';
import type { Block, Document, Run } from '../compile';
import { writeMarkdown } from './markdown';

const book = (blocks: Block[], author = 'Ann'): Document => ({ title: 'T', author, blocks, wordCount: 0, sceneCount: 0, chapterCount: 0 });
const md = (...blocks: Block[]) => writeMarkdown(book(blocks));
const p = (...runs: Run[]): Block => ({ type: 'paragraph', runs });

describe('writeMarkdown', () => {
  it.each<[string, Block[], string]>([
    ['escapes asterisks, underscores and backquotes', [p({ text: 'a_b*c`d' })], 'a\\_b\\*c\\`d\n'],
    ['puts bold outside italic', [p({ text: 'x', bold: true, italic: true })], '***x***\n'],
    ['puts a strike inside the link brackets', [p({ text: 'x', strike: true, href: 'https://a.b/c' })], '[~~x~~](https://a.b/c)\n'],
    ['brackets a target with a space or parentheses', [p({ text: 'x', href: 'a b<c>' }), p({ text: 'y', href: 'f(1)' })], '[x](<a b%3Cc%3E>)\n\n[y](<f(1)>)\n'],
    ['writes a line break as two spaces and a line feed', [p({ text: 'a' }, { text: '', break: true }, { text: 'b' })], 'a  \nb\n'],
    ['joins quote paragraphs with a bare ">" line', [{ type: 'quote', paragraphs: [{ runs: [{ text: 'a' }] }, { runs: [{ text: 'b' }], align: 'right' }] }], '> a\n>\n> b\n'],
    ['numbers every ordered item 1', [{ type: 'list', ordered: true, items: [[{ text: 'a' }], [{ text: 'b' }], [{ text: 'c' }]] }], '1. a\n1. b\n1. c\n'],
    ['writes bullets', [{ type: 'list', ordered: false, items: [[{ text: 'a' }], [{ text: 'b' }]] }], '- a\n- b\n'],
    ['ends verse lines with two spaces', [{ type: 'verse', lines: [[{ text: 'a' }], [], [{ text: 'b', italic: true }]] }], 'a  \n  \n*b*\n'],
    ['deepens headings by two, at most six', [{ type: 'heading', level: 2, runs: [{ text: 'h' }] }, { type: 'heading', level: 9, runs: [{ text: 'x' }] }], '#### h\n\n###### x\n'],
    ['links pictures into the images folder', [{ type: 'image', name: 'p.png', alt: 'a *b* [c]', placement: 'half' }], '![a \\*b\\* \\[c\\]](images/p.png)\n'],
    ['writes headings and separators without escaping', [{ type: 'chapterBreak', id: 'c', heading: 'Chapter *1*', subheading: 'a_b' }, { type: 'sceneBreak', text: '* * *' }], '## Chapter *1*\n\n### a_b\n\n* * *\n'],
    ['writes parts and matter', [{ type: 'partBreak', text: 'One' }, { type: 'matterBreak', title: 'Dedication', kind: 'dedication' }], '# One\n\n## Dedication\n'],
    ['leaves no two blank lines for an empty separator', [p({ text: 'a' }), { type: 'sceneBreak', text: '' }, p({ text: 'b' })], 'a\n\nb\n'],
    ['writes a chapter without subheading alone', [{ type: 'chapterBreak', id: 'c', heading: 'Prologue', subheading: '' }], '## Prologue\n'],
    [
      'drops the characters the Word and EPUB exports drop, keeping tabs and whole pairs',
      [{ type: 'chapterBreak', id: 'c', heading: 'One\uFFFE', subheading: '' }, p({ text: 'a\u0001b\u0008\tc\uFFFF\uD800 \u{1F600}' }), { type: 'image', name: 'p.png', alt: 'x\u000B', placement: 'half' }],
      '## One\n\nab\tc \u{1F600}\n\n![x](images/p.png)\n',
    ],
  ])('%s', (_, blocks, expected) => expect(md(...blocks)).toBe(expected));

  it('writes the title page with and without an author', () => {
    expect(writeMarkdown(book([{ type: 'titlePage', title: 'The Road', author: 'Ann' }, p({ text: 'x' })]))).toBe('# The Road\n\n*Ann*\n\nx\n');
    expect(writeMarkdown(book([{ type: 'titlePage', title: 'The Road', author: '' }, p({ text: 'x' })], ''))).toBe('# The Road\n\nx\n');
  });

  it('gives a single line feed for an empty book', () => expect(md()).toBe('\n'));
});
