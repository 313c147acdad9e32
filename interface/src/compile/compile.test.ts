import { describe, expect, it } from 'vitest';
import {
  compileBook,
  compileSettingsFor,
  contentToBlocks,
  countBodyWords,
  defaultCompileSettings,
  fillTemplate,
  normaliseBookContent,
  normaliseCompileSettings,
  numberInWords,
  pictureNames,
  romanNumeral,
  undescribedPictures,
  type Block,
  type CompileSettings,
} from '.';
import { FIXTURE_EXCLUDED, FIXTURE_PICTURE, fixtureBook } from './fixture';

describe('heading templates', () => {
  it.each([
    [1, 'One'], [9, 'Nine'], [13, 'Thirteen'], [20, 'Twenty'], [41, 'Forty-One'], [99, 'Ninety-Nine'],
    [100, 'One Hundred'], [105, 'One Hundred Five'], [341, 'Three Hundred Forty-One'], [999, 'Nine Hundred Ninety-Nine'],
    [0, '0'], [1000, '1000'], [-3, '-3'], [2.5, '2.5'],
  ])('numberInWords(%s) is %s', (n, words) => expect(numberInWords(n)).toBe(words));

  it.each([
    [1, 'I'], [4, 'IV'], [9, 'IX'], [14, 'XIV'], [40, 'XL'], [90, 'XC'], [400, 'CD'], [1994, 'MCMXCIV'],
    [3999, 'MMMCMXCIX'], [0, '0'], [4000, '4000'], [1.5, '1.5'],
  ])('romanNumeral(%s) is %s', (n, roman) => expect(romanNumeral(n)).toBe(roman));

  it.each([
    ['Chapter {n}', { n: 9 }, 'Chapter 9'],
    ['Chapter {words}: {title}', { words: 'Nine', title: 'Rain' }, 'Chapter Nine: Rain'],
    ['{roman}{roman}', { roman: 'IX' }, 'IXIX'],
    ['{part} stays', { title: 'One' }, '{part} stays'],
    ['{tit le} {title}', { title: 'T' }, '{tit le} T'],
    ['{title}', { title: 'costs {n} $& more' }, 'costs {n} $& more'],
    ['{toString} {constructor}', {}, '{toString} {constructor}'],
  ])('fillTemplate(%j)', (template, values, out) => expect(fillTemplate(template, values)).toBe(out));
});

const sketch = (b: Block): string => {
  switch (b.type) {
    case 'titlePage': return `title:${b.title}/${b.author}`;
    case 'matterBreak': return `matter:${b.title}/${b.kind}`;
    case 'partBreak': return `part:${b.text}`;
    case 'chapterBreak': return `chapter:${b.heading}/${b.subheading}`;
    case 'sceneBreak': return `scene:${b.text}`;
    case 'paragraph': return `p:${b.runs.map((r) => (r.break ? '|' : r.text)).join('')}`;
    default: return b.type;
  }
};

function compileFixture(patch: Partial<CompileSettings> = {}) {
  const { tree, matter } = fixtureBook();
  const settings = { ...defaultCompileSettings(), excludedChapterIds: FIXTURE_EXCLUDED, skipStatuses: ['todo'], ...patch };
  return compileBook(tree, settings, matter);
}

describe('compileBook', () => {
  it('builds the book in order: title page, matter, parts, numbered chapters, scene breaks', () => {
    const doc = compileFixture();
    expect(doc.blocks.map(sketch)).toEqual([
      'title:The Long Way Home/Ann Marie Smith',
      'matter:Dedication/dedication', 'p:For Jo.',
      'matter:Copyright/copyright', 'p:All rights reserved.',
      'matter:Ebook note/null', 'p:Ebook only.',
      'part:Departure',
      'chapter:Before/', 'p:Long ago.',
      'chapter:Chapter 1/The Map',
      'p:It was not a good day.', 'p:The map lay on the table.', 'p:A letter, centred.', 'p:See the archive.',
      'verse', 'image', 'image', 'quote', 'list', 'heading',
      'scene:#', 'p:Before the rule.', 'scene:#', 'p:After the rule.',
      'chapter:Chapter 2/The Road', 'p:First line.', 'p:Second line.',
      'part:Return',
      'chapter:Chapter 3/Home', 'p:The end.',
      'matter:About the author/aboutAuthor', 'p:Ann writes.',
    ]);
    expect(doc).toMatchObject({ title: 'The Long Way Home', author: 'Ann Marie Smith', sceneCount: 5, chapterCount: 4 });
    const body = 'Long ago. It was not a good day. The map lay on the table. A letter, centred. See the archive. Roses are red, violets are blue. Quoted once. Quoted twice. first second A heading inside Before the rule. After the rule. First line. Second line. The end.';
    expect(doc.wordCount).toBe(body.split(' ').length);
  });

  it('carries print overrides only for chapters that have them, and the chapter ids', () => {
    const breaks = compileFixture().blocks.filter((b) => b.type === 'chapterBreak');
    expect(breaks.map((b) => b.id)).toEqual(['prologue', 'ch-a', 'ch-b', 'ch-c']);
    expect(breaks[2]).toEqual({ type: 'chapterBreak', id: 'ch-b', overrides: { ornament: 'fleuron', dropCap: 'raised' }, heading: 'Chapter 2', subheading: 'The Road' });
    expect(Object.keys(breaks[1])).toEqual(['type', 'id', 'heading', 'subheading']);
  });

  it('sends overrides in the shapes the typesetter reads, leaving out values of any other shape', () => {
    const overridesFor = (print: unknown) => {
      const { tree, matter } = fixtureBook();
      tree.parts.flatMap((p) => p.chapters).find((c) => c.id === 'ch-b')!.print = print as never;
      const settings = { ...defaultCompileSettings(), excludedChapterIds: FIXTURE_EXCLUDED, skipStatuses: ['todo'] };
      const b = compileBook(tree, settings, matter).blocks.filter((x) => x.type === 'chapterBreak')[2];
      return b?.type === 'chapterBreak' ? b.overrides : 'missing';
    };
    expect(overridesFor({ art: { file: 'a.png', placement: 'fullPage' }, verso: { placement: 'inMargins' }, dropCapLines: 2 })).toEqual({
      art: { file: 'a.png', placement: 'fullPage' },
      verso: { file: '', placement: 'inMargins', when: '' },
      dropCapLines: 2,
    });
    // An older row named the art file as text, and a drop cap as true: neither can be typeset.
    expect(overridesFor({ art: 'a.png', dropCap: true, dropCapLines: 2.5, ornament: 'star' })).toEqual({ ornament: 'star' });
    expect(overridesFor({ art: 'a.png', dropCapLines: -1 })).toBeUndefined();
  });

  it('keeps marks, links, alignment, verse lines, quotes, lists and pictures', () => {
    const blocks = compileFixture().blocks;
    const at = (i: number) => blocks[blocks.findIndex((b) => sketch(b) === 'chapter:Chapter 1/The Map') + i];
    expect(at(1)).toEqual({ type: 'paragraph', runs: [{ text: 'It was ' }, { text: 'not', italic: true }, { text: ' a ' }, { text: 'good', bold: true }, { text: ' day.' }] });
    expect(at(3)).toEqual({ type: 'paragraph', runs: [{ text: 'A letter, centred.' }], align: 'center' });
    expect(at(4).type === 'paragraph' && at(4)).toMatchObject({ runs: [{ text: 'See ' }, { text: 'the archive', href: 'https://example.org/a b' }, { text: '.' }] });
    expect(at(5)).toEqual({ type: 'verse', lines: [[{ text: 'Roses are red,' }], [{ text: 'violets are blue.' }]] });
    expect(at(6)).toEqual({ type: 'image', name: FIXTURE_PICTURE, alt: 'The old map', placement: 'half' });
    expect(at(7)).toEqual({ type: 'image', name: FIXTURE_PICTURE, alt: '', placement: 'full' });
    expect(at(8)).toEqual({ type: 'quote', paragraphs: [{ runs: [{ text: 'Quoted once.' }] }, { runs: [{ text: 'Quoted twice.' }] }] });
    expect(at(9)).toEqual({ type: 'list', ordered: true, items: [[{ text: 'first' }], [{ text: 'second' }]] });
    expect(at(10)).toEqual({ type: 'heading', level: 3, runs: [{ text: 'A heading inside' }] });
  });

  it('lists each picture once, and the undescribed ones', () => {
    const doc = compileFixture();
    expect(pictureNames(doc)).toEqual([FIXTURE_PICTURE]);
    expect(undescribedPictures(doc)).toEqual([FIXTURE_PICTURE]);
  });

  it('takes matter pages by target', () => {
    const titles = (target: CompileSettings['target']) =>
      compileFixture({ target }).blocks.flatMap((b) => (b.type === 'matterBreak' ? [b.title] : []));
    expect(titles('manuscript')).toEqual(['Dedication', 'Copyright', 'Ebook note', 'About the author']);
    expect(titles('print')).toEqual(['Dedication', 'Copyright', 'About the author']);
    expect(titles('ebook')).toEqual(['Dedication', 'Ebook note', 'About the author']);
  });

  it('uses synopses, with a note for a scene without one, and counts every scene not skipped', () => {
    const doc = compileFixture({ useSynopses: true, titlePage: false });
    const chapterA = doc.blocks.findIndex((b) => sketch(b) === 'chapter:Chapter 1/The Map');
    expect(doc.blocks.slice(chapterA, chapterA + 6).map(sketch)).toEqual([
      'chapter:Chapter 1/The Map', 'p:[no synopsis for "Opening"]', 'scene:#', 'p:[no synopsis for "Empty"]', 'scene:#', 'p:They argue.',
    ]);
    expect(doc.sceneCount).toBe(7);
    expect(doc.blocks[0].type).toBe('matterBreak');
  });

  it('leaves scene breaks out when the separator is empty, but keeps a rule as an empty break', () => {
    const blocks = compileFixture({ sceneSeparator: '' }).blocks.map(sketch);
    const from = blocks.indexOf('heading') + 1;
    expect(blocks.slice(from, from + 3)).toEqual(['p:Before the rule.', 'scene:', 'p:After the rule.']);
  });

  it('fills templates with words, roman numerals, part names, and leaves misspelled tokens', () => {
    const doc = compileFixture({ chapterHeading: 'Chapter {words}', chapterSubheading: '{roman} of {part}: {titel}', partHeading: '{title} ({part})' });
    expect(doc.blocks.map(sketch).filter((s) => s.startsWith('chapter') || s.startsWith('part'))).toEqual([
      'part:Departure ({part})', 'chapter:Before/', 'chapter:Chapter One/I of Departure: {titel}',
      'chapter:Chapter Two/II of Departure: {titel}', 'part:Return ({part})', 'chapter:Chapter Three/III of Return: {titel}',
    ]);
  });

  it('shows parts only when the book has more than one, or its one part is not "Part one"', () => {
    const { tree, matter } = fixtureBook();
    const one = { ...tree, parts: [{ ...tree.parts[0], title: 'Part one' }] };
    const partBreaks = (t: typeof tree) => compileBook(t, defaultCompileSettings(), matter).blocks.filter((b) => b.type === 'partBreak').length;
    expect(partBreaks(one)).toBe(0);
    expect(partBreaks({ ...one, parts: [{ ...one.parts[0], title: 'Book one' }] })).toBe(1);
    // A part whose included chapters all turn out empty still gives its break.
    const emptyPart = { ...tree.parts[1], chapters: [{ ...tree.parts[1].chapters[1], scenes: [] }] };
    const blocks = compileBook({ ...tree, parts: [tree.parts[0], emptyPart] }, defaultCompileSettings(), []).blocks.map(sketch);
    expect(blocks[blocks.length - 1]).toBe('part:Return');
  });
});

describe('contentToBlocks', () => {
  it.each([
    ['legacy text with a blank line', 'One.\n\nTwo.', ['p:One.', 'p:Two.']],
    ['legacy text with carriage returns', ' x\r\ny ', ['p: x', 'p:y ']],
    ['empty text', '', []],
    ['damaged JSON', '  {"type":"doc",', []],
    ['a bare JSON value', '{"content": 3}', []],
    ['a paragraph of breaks only', JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'hardBreak' }] }] }), []],
  ])('%s', (_, content, expected) => expect(contentToBlocks(content).map(sketch)).toEqual(expected));

  it('trims line breaks at the ends of a block, drops other marks and walks unknown wrappers', () => {
    const content = JSON.stringify({
      type: 'doc',
      content: [
        { type: 'section', content: [{ type: 'paragraph', attrs: { align: 'left' }, content: [
          { type: 'hardBreak' },
          { type: 'text', text: 'Anna', marks: [{ type: 'mention', attrs: { entityId: 'e' } }, { type: 'underline' }] },
          { type: 'hardBreak' },
          { type: 'text', text: '' },
          { type: 'text', text: 'gone', marks: [{ type: 'strike' }, { type: 'link', attrs: { href: 7 } }] },
          { type: 'hardBreak' },
        ] }] },
        { type: 'bulletList', content: [{ type: 'listItem', content: [
          { type: 'paragraph' },
          { type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }] }] }, { type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'b' }] }] }] },
        ] }] },
        { type: 'heading', content: [{ type: 'text', text: 'Untitled level' }] },
      ],
    });
    expect(contentToBlocks(content, '~')).toEqual([
      { type: 'paragraph', runs: [{ text: 'Anna' }, { text: '', break: true }, { text: 'gone', strike: true }] },
      { type: 'list', ordered: false, items: [[{ text: 'a' }, { text: 'b' }]] },
      { type: 'heading', level: 2, runs: [{ text: 'Untitled level' }] },
    ]);
  });

  it('gives a rule the separator it is handed, and keeps one verse line when all are empty but one', () => {
    const content = JSON.stringify({ type: 'doc', content: [{ type: 'horizontalRule' }, { type: 'verse', content: [{ type: 'hardBreak' }, { type: 'text', text: 'x' }] }] });
    expect(contentToBlocks(content, '* * *')).toEqual([
      { type: 'sceneBreak', text: '* * *' },
      { type: 'verse', lines: [[], [{ text: 'x' }]] },
    ]);
  });
});

describe('countBodyWords', () => {
  it('counts running text, joins runs without a space, and counts breaks as spaces', () => {
    const blocks: Block[] = [
      { type: 'paragraph', runs: [{ text: 'un' }, { text: 'break', italic: true }, { text: 'able words' }] },
      { type: 'paragraph', runs: [{ text: 'line' }, { text: '', break: true }, { text: 'two' }] },
      { type: 'list', ordered: false, items: [[{ text: 'a' }], [{ text: 'b' }]] },
      { type: 'chapterBreak', id: 'c', heading: 'Chapter One', subheading: 'Not counted' },
      { type: 'sceneBreak', text: '* * *' },
      { type: 'image', name: 'x.png', alt: 'a picture', placement: 'full' },
    ];
    expect(countBodyWords(blocks)).toBe(6);
  });
});

describe('settings records', () => {
  it('normalises stored compile settings field by field', () => {
    expect(normaliseCompileSettings('junk')).toEqual(defaultCompileSettings());
    expect(normaliseCompileSettings({ format: 'pdf', excludedChapterIds: 'x', skipStatuses: ['todo', 3], titlePage: 'no', sceneSeparator: '~' })).toEqual({
      ...defaultCompileSettings(), skipStatuses: ['todo'], sceneSeparator: '~',
    });
  });

  it('normalises book content and makes the ebook and print settings from it', () => {
    expect(normaliseBookContent(null)).toEqual({ excludedChapterIds: [], skipStatuses: [], titlePage: true, chapterHeading: 'Chapter {n}', chapterSubheading: '{title}', partHeading: '{title}' });
    const content = normaliseBookContent({ excludedChapterIds: ['c'], skipStatuses: 'todo', titlePage: false, partHeading: 'Book {title}' });
    expect(content).toMatchObject({ excludedChapterIds: ['c'], skipStatuses: [], titlePage: false, partHeading: 'Book {title}' });
    expect(compileSettingsFor(content, 'print')).toEqual({
      format: 'markdown', target: 'print', excludedChapterIds: ['c'], skipStatuses: [], titlePage: false, useSynopses: false,
      chapterHeading: 'Chapter {n}', chapterSubheading: '{title}', sceneSeparator: '#', partHeading: 'Book {title}',
    });
  });
});
