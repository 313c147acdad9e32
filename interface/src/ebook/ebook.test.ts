import { describe, expect, it } from 'vitest';
import type { Block, Document, Run } from '../compile';
import { buildEbookSections, ebookCss, fontFaceCss, markupKey } from './sections';
import { LAST_PAGE, bookPage, pageStep, readerLayout, readerPageHeight, sectionPageCounts, turnPage, type ReaderPlace } from './reader';
import { smartenRuns, smartenText, splitInitial } from './smart';
import { bookThemes, fontFaceFiles, normaliseBookStyle, themeFonts, themeStyle, type BookStyle } from './style';

const book = (blocks: Block[], title = 'A Book'): Document => ({ title, author: 'Ann', blocks, wordCount: 0, sceneCount: 1, chapterCount: 1 });
const p = (...texts: string[]): Block => ({ type: 'paragraph', runs: texts.map((text) => ({ text })) });
const chapter = (heading: string, subheading = ''): Block => ({ type: 'chapterBreak', id: heading, heading, subheading });
const withStyle = (change: (s: BookStyle) => void, theme = 'classic') => {
  const s = themeStyle(theme);
  change(s);
  return s;
};

describe('smart punctuation', () => {
  it.each([
    ['He said "go"', 'He said “go”'],
    ['Wait..."', 'Wait…”'],
    ["it's", 'it’s'],
    ["a 'word' here", 'a ‘word’ here'],
    ["'Tis and 'em", '’Tis and ’em'],
    ["rock 'n' roll", 'rock ’n’ roll'],
    ["the '90s", 'the ’90s'],
    ['("quoted")', '(“quoted”)'],
    ['—"Yes"', '—“Yes”'],
    ['well–"yes"', 'well–“yes”'],
    ['co-"op"', 'co-“op”'],
    ['["x"] {"y"}', '[“x”] {“y”}'],
    ["Yes.' 'No", 'Yes.’ ‘No'],
  ])('%s', (input, output) => expect(smartenText(input)).toBe(output));

  it('starts afresh after a line break, so the quotation mark on the new line opens', () => {
    const runs: Run[] = [{ text: 'The note read:' }, { text: '', break: true }, { text: '"Come home," it said.' }, { text: '', break: true }, { text: "'tis late" }];
    expect(smartenRuns(runs).map((r) => r.text)).toEqual(['The note read:', '', '“Come home,” it said.', '', '’tis late']);
  });

  it('carries the previous run into the next and leaves a bare link alone', () => {
    const runs: Run[] = [{ text: 'She said ' }, { text: '"', italic: true }, { text: 'no', italic: true }, { text: '" ' }, { text: "http://x.org/'a'", href: "http://x.org/'a'" }, { text: '"end"' }];
    expect(smartenRuns(runs).map((r) => r.text)).toEqual(['She said ', '“', 'no', '” ', "http://x.org/'a'", '”end”']);
  });

  it('carries a character outside the basic plane whole: a letter there closes the quote after it', () => {
    const runs: Run[] = [{ text: 'the 𝒜' }, { text: "'s" }, { text: '🙂' }, { text: '"' }];
    expect(smartenRuns(runs).map((r) => r.text)).toEqual(['the 𝒜', '’s', '🙂', '”']);
  });
});

describe('the chapter initial', () => {
  it.each([
    [[{ text: '“Hello,” she said.' }], '“H', 'ello,” she said.'],
    [[{ text: '' }, { text: 'Once', italic: true }, { text: ' upon' }], 'O', 'nce upon'],
    [[{ text: '«Qui' }], '«Q', 'ui'],
    [[{ text: 'I' }, { text: ' am' }], 'I', ' am'],
    [[{ text: ' Hello' }], 'H', 'ello'],
    [[{ text: '„‚Ja' }], '„‚J', 'a'],
    [smartenRuns([{ text: "'Tis so." }]), '’T', 'is so.'],
  ] as [Run[], string, string][])('%j', (runs, initial, rest) => {
    const split = splitInitial(runs)!;
    expect(split.initial).toBe(initial);
    expect(split.rest.map((r) => r.text).join('')).toBe(rest);
  });
  it.each([[[{ text: '—Hello' }]], [[{ text: '   ' }]], [[{ text: '1984 came.' }]], [[{ text: '“1984”' }]], [[{ text: '(Yes)' }]], [[{ text: '“ Yes' }]], [[{ text: '“”' }]]] as [Run[]][])('none for %j', (runs) => expect(splitInitial(runs)).toBeNull());
});

describe('the style record', () => {
  it('completes stored values over the classic look and converts old point sizes', () => {
    expect(normaliseBookStyle(null)).toEqual(themeStyle('classic'));
    const old = normaliseBookStyle({ themeId: 'custom', body: { sizePt: 13, lineHeight: 1.4 }, chapter: { sizePt: 26 }, titlePage: { titleSizePt: 39 }, print: { x: 1 } });
    expect(old.body.sizeEm).toBe(1.08);
    expect(old.body.lineHeight).toBe(1.4);
    expect(old.chapter.sizeEm).toBe(2);
    expect(old.chapter.fontId).toBe('garamond');
    expect(old.titlePage.titleSizeEm).toBe(3);
    expect(old.print).toEqual({});
  });

  it('lists the fonts and faces a look uses, the drop cap last and only when it shows', () => {
    expect(themeFonts(themeStyle('fantasy')).map((f) => f.id)).toEqual(['crimson', 'cinzel']);
    expect(fontFaceFiles(themeStyle('thriller'))).toEqual([
      'literata-400-normal.woff2', 'literata-400-italic.woff2', 'literata-700-normal.woff2', 'literata-700-italic.woff2',
      'oswald-400-normal.woff2', 'oswald-700-normal.woff2',
    ]);
    const dropOnly = withStyle((s) => { s.chapter.dropCap = 'raised'; s.chapter.dropCapFontId = 'chakra'; }, 'modern');
    expect(themeFonts(dropOnly).map((f) => f.id)).toEqual(['literata', 'inter', 'chakra']);
    expect(themeFonts(withStyle((s) => (s.chapter.dropCapFontId = 'chakra'), 'modern')).map((f) => f.id)).toEqual(['literata', 'inter']);
  });

  it('keeps the base value for a damaged field and keeps fields it does not know', () => {
    const s = normaliseBookStyle({ body: { sizeEm: 'big', lineHeight: Infinity, justified: 'yes', extra: 1 }, chapter: { case: 'wavy', dropCapLines: 9, align: 'center' } });
    expect(s.body).toEqual({ ...themeStyle('classic').body, extra: 1 });
    expect(s.chapter.case).toBe('smallcaps');
    expect(s.chapter.dropCapLines).toBe(3);
  });

  it('gives every theme a complete look', () => {
    for (const t of bookThemes) expect(normaliseBookStyle(t.style)).toEqual(t.style);
  });
});

describe('the style sheet', () => {
  it('writes the classic rules with shortest numbers and the sunken initial', () => {
    const css = ebookCss(themeStyle('classic'));
    expect(css.split('\n')[0]).toBe('body { font-family: "EB Garamond", Garamond, Georgia, serif; font-size: 1em; line-height: 1.5; margin: 0 1em; }');
    expect(css).toContain('p { margin: 0 0 0; text-indent: 1.5em; text-align: justify; }');
    expect(css).toContain('font-variant: small-caps; letter-spacing: 0.06em;');
    expect(css).toContain('.initial { float: left; font-family: "EB Garamond", Garamond, Georgia, serif; font-size: 4.50em;');
  });

  it('spaces paragraphs when there is no indent and has no initial without a drop cap', () => {
    const css = ebookCss(themeStyle('modern'));
    expect(css).toContain('p { margin: 0 0 0.85em; text-indent: 0em; text-align: left; }');
    expect(css).not.toContain('.initial');
    expect(ebookCss(themeStyle('literary'))).toContain('font-size: 0.95em; line-height: 1.7;');
  });

  it('keeps a damaged stored value from writing anything but a number', () => {
    const s = withStyle((x) => ((x.body as { sizeEm: unknown }).sizeEm = '1; } body { background: url(http://x)'));
    expect(ebookCss(s)).not.toContain('url(');
  });

  it('names each face of the look once, under the folder given', () => {
    const rules = fontFaceCss(themeStyle('fantasy'), 'fonts/').split('\n');
    expect(rules).toHaveLength(6);
    expect(rules[1]).toBe('@font-face { font-family: "Crimson Pro"; font-style: italic; font-weight: 400; font-display: swap; src: url("fonts/crimson-pro-400-italic.woff2") format("woff2"); }');
    expect(rules[5]).toContain('url("fonts/cinzel-700-normal.woff2")');
  });
});

describe('the sections', () => {
  it('opens titled sections, numbers them and marks matter after the last chapter as back matter', () => {
    const { sections } = buildEbookSections(
      book([
        { type: 'titlePage', title: 'A Book', author: 'Ann' },
        { type: 'matterBreak', title: 'Dedication', kind: null },
        p('For Jo.'),
        { type: 'partBreak', text: 'Part One' },
        chapter('Chapter 1', 'The Storm'),
        p('Rain.'),
        chapter('Chapter 2'),
        p('Sun.'),
        { type: 'matterBreak', title: 'About', kind: null },
        p('Ann writes.'),
      ]),
      themeStyle('classic'),
    );
    expect(sections.map((s) => [s.id, s.kind, s.title])).toEqual([
      ['titlepage', 'titlepage', 'A Book'],
      ['sec1', 'frontmatter', 'Dedication'],
      ['sec2', 'part', 'Part One'],
      ['sec3', 'chapter', 'The Storm'],
      ['sec4', 'chapter', 'Chapter 2'],
      ['sec5', 'backmatter', 'About'],
    ]);
  });

  it('writes the chapter opening with its initial, ornament and smart text', () => {
    const { sections } = buildEbookSections(book([chapter('Chapter 1', 'It\'s "here"'), p('"Hello," she said.'), p('Next.')]), themeStyle('classic'));
    expect(sections[0]!.html).toBe(
      '<h2 class="chapter">Chapter 1</h2>\n<p class="chapter-sub">It’s “here”</p>\n<p class="chapter-ornament">❦</p>\n' +
        '<p class="opening"><span class="initial">“H</span>ello,” she said.</p>\n<p>Next.</p>\n',
    );
    expect(sections[0]!.title).toBe('It\'s "here"');
  });

  it('puts a rule above the heading and gives a quote-first chapter no opening', () => {
    const style = withStyle((s) => {
      s.chapter.ornament = 'rule';
      s.chapter.ornamentPosition = 'above';
    });
    const html = buildEbookSections(book([chapter('One'), { type: 'quote', paragraphs: [{ runs: [{ text: 'Q' }] }] }, p('After.')]), style).sections[0]!.html;
    expect(html.startsWith('<hr class="chapter-ornament ornament-rule"/>\n<h2 class="chapter">One</h2>')).toBe(true);
    expect(html).not.toContain('opening');
  });

  it('opens a front section for text before any break and marks scene breaks without an ornament', () => {
    const style = withStyle((s) => (s.sceneBreak.ornament = 'none'));
    const { sections } = buildEbookSections(book([p('Loose.'), { type: 'sceneBreak', text: '#' }, p('More.')], 'T'), style);
    expect(sections).toEqual([{ id: 'front', title: 'T', kind: 'frontmatter', html: '<p>Loose.</p>\n<p class="break">\u00a0</p>\n<p>More.</p>\n' }]);
  });

  it('writes well-formed XHTML from hostile text and keeps only web and mail links', () => {
    const runs: Run[] = [
      { text: 'a\u0001b & <i> &nbsp; "q"\uFFFF', bold: true, italic: true, strike: true },
      { text: 'click', href: 'javascript:alert(1)' },
      { text: 'mail', href: 'mailto:a@b.org' },
      { text: 'web', href: 'https://x.org/?a=1&b="2"' },
      { text: '', break: true },
      { text: 'file', href: 'file:///etc/passwd' },
      { text: ' spaced', href: 'https://x.org/a b#c#d' },
    ];
    const style = withStyle((s) => (s.smartPunctuation = false));
    const html = buildEbookSections(book([{ type: 'paragraph', runs, align: 'center' }, { type: 'verse', lines: [[{ text: 'one' }], [{ text: 'two' }]] }, { type: 'heading', level: 9, runs: [{ text: 'H' }] }]), style).sections[0]!.html;
    expect(html).toBe(
      '<p style="text-align: center; text-indent: 0"><strong><em><s>ab &amp; &lt;i&gt; &amp;nbsp; &quot;q&quot;</s></em></strong>click<a href="mailto:a@b.org">mail</a><a href="https://x.org/?a=1&amp;b=%222%22">web</a><br/>file<a href="https://x.org/a%20b#c%23d"> spaced</a></p>\n' +
        '<p class="verse">one<br/>two</p>\n<h6>H</h6>\n',
    );
  });

  it('sizes and places pictures, and drops those the package lacks', () => {
    const blocks: Block[] = [
      { type: 'image', name: 'a.png', alt: 'A "map"', placement: 'wrapLeft' },
      { type: 'image', name: 'b.png', alt: '', placement: 'page' },
    ];
    const all = buildEbookSections(book(blocks), themeStyle('classic')).sections[0]!.html;
    expect(all).toBe(
      '<div class="figure wrap-left"><img src="images/a.png" alt="A &quot;map&quot;" style="width: 35%"/></div>\n' +
        '<div class="figure plate"><img src="images/b.png" alt="" style="width: 100%"/></div>\n',
    );
    const some = buildEbookSections(book(blocks), themeStyle('classic'), { pictures: new Set(['b.png']) }).sections[0]!.html;
    expect(some).not.toContain('a.png');
  });
});

describe('the paged reader', () => {
  it('fits whole lines in the frame, at least one', () => {
    expect(readerPageHeight(700, 19, 1.5)).toBeCloseTo(683);
    expect(readerPageHeight(60, 19, 1.5)).toBeCloseTo(28.5 + 56);
    expect(readerPageHeight(700, 19, 0)).toBe(700);
  });

  it('estimates the page step from the anchors and places each section', () => {
    expect(readerLayout([0, 512, 1536], 456, 2040)).toEqual({ step: 512, pageCount: 4, sectionPages: [0, 1, 3] });
    expect(pageStep([0], 504)).toBe(504);
    expect(pageStep([0, 10], 504)).toBe(504);
    expect(pageStep([0, 100], 0)).toBe(1);
  });

  // A title page, a chapter of three pages and one of two.
  const counts = [1, 3, 2];
  it.each<[ReaderPlace, number, ReaderPlace]>([
    [{ section: 0, page: 0 }, 1, { section: 1, page: 0 }],
    [{ section: 1, page: 1 }, 1, { section: 1, page: 2 }],
    [{ section: 1, page: 2 }, 1, { section: 2, page: 0 }],
    [{ section: 2, page: 1 }, 1, { section: 2, page: 1 }],
    [{ section: 1, page: 0 }, -1, { section: 0, page: LAST_PAGE }],
    [{ section: 2, page: LAST_PAGE }, -1, { section: 2, page: 0 }],
    [{ section: 0, page: 0 }, -1, { section: 0, page: 0 }],
  ])('turns from %j by %i to %j, never out of the book', (from, by, to) => {
    expect(turnPage(from, by, counts)).toEqual(to);
  });

  it('counts the book in pages: measured sections as laid out, the others by their length', () => {
    // 5 pages over 4,100 characters with the one-page guess: 6,000 characters are about 7 pages.
    expect(sectionPageCounts([100, 3000, 6000], [1, 3, undefined], 1000)).toEqual([1, 3, 7]);
    // Nothing laid out yet: the guess alone, and never less than a page.
    expect(sectionPageCounts([10, 2500], [undefined, undefined], 1000)).toEqual([1, 3]);
    expect(bookPage({ section: 2, page: 1 }, [1, 3, 7])).toBe(5);
    expect(bookPage({ section: 1, page: LAST_PAGE }, [1, 3, 7])).toBe(3);
  });
});

describe('the markup key', () => {
  // Every setting of the look changed on its own, to a value another theme uses (or flipped, or one more).
  const base = themeStyle('classic');
  const variants: [string, BookStyle][] = [];
  const walk = (value: unknown, path: string[]) => {
    if (value && typeof value === 'object') {
      for (const [k, v] of Object.entries(value)) walk(v, [...path, k]);
      return;
    }
    const at = (s: unknown) => path.reduce<unknown>((o, k) => (o as Record<string, unknown>)[k], s);
    const others =
      typeof value === 'boolean' ? [!value] : typeof value === 'number' ? [path.at(-1) === 'dropCapLines' ? (value === 2 ? 3 : 2) : value + 1] : bookThemes.map((t) => at(t.style)).filter((v) => v !== value);
    for (const other of new Set(others)) {
      const s = structuredClone(base);
      const parent = path.slice(0, -1).reduce<Record<string, unknown>>((o, k) => o[k] as Record<string, unknown>, s as unknown as Record<string, unknown>);
      parent[path.at(-1)!] = other;
      variants.push([`${path.join('.')} = ${String(other)}`, s]);
    }
  };
  walk(base, []);
  const doc = book([
    { type: 'titlePage', title: 'A Book', author: 'Ann' },
    { type: 'partBreak', text: 'Part one' },
    chapter('Chapter 1', 'Arrival'),
    p('"It\'s late," she said...'),
    { type: 'sceneBreak', text: '#' },
    p('And so on.'),
  ]);
  const markup = (s: BookStyle) => buildEbookSections(doc, s).sections;

  it.each(variants)('a change of %s leaves the markup alone unless the key changes', (_, style) => {
    if (markupKey(style) === markupKey(base)) expect(markup(style)).toEqual(markup(base));
    else expect(markup(style)).not.toEqual(markup(base));
  });
});
