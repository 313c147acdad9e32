import { describe, expect, it } from 'vitest';
import type { Block, PrintDocument } from './document';
import { guideBoxes, headerLine, marginWarning, sampleSections, SAMPLE_DESCRIPTION, sampleStyle, sectionDocument, spreadCount, spreadPages } from './sections';
import { defaultPrintStyle, withMargins, withPage } from './style';

const para = (text: string): Block => ({ type: 'paragraph', runs: [{ text }] });
const chapter = (id: string, heading: string, subheading = ''): Block => ({ type: 'chapterBreak', id, heading, subheading });
const book = (blocks: Block[]): PrintDocument => ({ title: 'T', author: 'A', blocks, wordCount: 90000, sceneCount: 3, chapterCount: 3 });

const parted = book([
  { type: 'titlePage', title: 'T', author: 'A' },
  { type: 'partBreak', text: 'One' },
  chapter('c1', 'Chapter 1', 'Arrival'),
  para('a'),
  { type: 'partBreak', text: 'Two' },
  chapter('c2', 'Prologue', 'Prologue'),
  para('b'),
  { ...chapter('c3', 'Epilogue'), overrides: { ornament: 'vine' } } as Block,
  para('c'),
  { type: 'matterBreak', title: 'Thanks', kind: null },
  para('d'),
  { type: 'matterBreak', title: 'About', kind: null },
]);

describe('sample sections', () => {
  it('offers front matter, each chapter and back matter', () => {
    expect(sampleSections(parted).map((s) => [s.id, s.label, s.start, s.overrides])).toEqual([
      ['front', 'Front matter', 0, false],
      ['c1', 'Chapter 1 · Arrival', 2, false],
      ['c2', 'Prologue', 5, false],
      ['c3', 'Epilogue', 7, true],
      ['back', 'Back matter', 9, false],
    ]);
    expect(sampleSections(book([para('x')]))).toEqual([]);
    expect(sampleSections(book([{ type: 'matterBreak', title: 'M', kind: null }])).map((s) => s.id)).toEqual(['front']);
  });

  it('cuts a section at the next chapter or part break and keeps the whole book word count', () => {
    const types = (id: string) => sectionDocument(parted, id)?.blocks.map((b) => b.type);
    expect(types('front')).toEqual(['titlePage']);
    expect(types('c1')).toEqual(['chapterBreak', 'paragraph']);
    expect(types('back')).toEqual(['matterBreak', 'paragraph', 'matterBreak']);
    expect(types('gone')).toEqual(['chapterBreak', 'paragraph']);
    expect(sectionDocument(parted, 'c3')).toMatchObject({ title: 'T', wordCount: 90000, sceneCount: 1, chapterCount: 1 });
    expect(sectionDocument(book([{ type: 'titlePage', title: 'T', author: '' }]), 'x')).toBeUndefined();
  });
});

describe('sample style', () => {
  it('sets the sample with the whole book\'s gutter, not the few pages of its own', () => {
    const style = withMargins(defaultPrintStyle(), { inside: 0.5 });
    const sample = sampleStyle(style, 420);
    expect(sample.page).toMatchObject({ autoGutter: false, margins: { inside: 0.875, outside: 0.5, top: 0.75, bottom: 0.6 } });
    expect([sample.chaptersRecto, sample.contents]).toEqual([false, false]);
    expect(sampleStyle(style, 24).page.margins.inside).toBe(0.625);
    // A wider margin of the writer's own, or the automatic gutter off, stays as set.
    expect(sampleStyle(withMargins(style, { inside: 1.2 }), 420).page.margins.inside).toBe(1.2);
    const manual = withPage(style, { autoGutter: false });
    expect(sampleStyle(manual, 420).page).toEqual(manual.page);
  });
});

describe('panel lines', () => {
  it('heads the panel with the trim, the page count and the measure', () => {
    expect(headerLine(defaultPrintStyle(), 90000, 0)).toBe('6 × 9″ (most common) · about 248 pages · gutter 0.750″ · measure 4.75″');
    expect(headerLine(defaultPrintStyle(), 90000, 412)).toBe('6 × 9″ (most common) · 412 pages · gutter 0.875″ · measure 4.63″');
  });

  it('warns of margins a printer refuses', () => {
    expect(marginWarning(defaultPrintStyle(), 90000, 0)).toBeUndefined();
    const thin = withMargins(withPage(defaultPrintStyle(), { autoGutter: false }), { inside: 0.4, outside: 0.2 });
    expect(marginWarning(thin, 90000, 0)).toBe('inside margin is 0.4″ and needs 0.5″; outside margin is 0.2″ and needs 0.25″. A printer will reject this.');
  });

  it('describes what the sample leaves out', () => {
    expect(SAMPLE_DESCRIPTION).toBe(
      'Updating as you change these settings. It does not show where chapters fall, the page count, running heads, the contents page or the blank pages that fall between them — those need the full book.',
    );
  });
});

describe('spreads and guides', () => {
  it.each([
    [5, [[null, 1], [2, 3], [4, 5]]],
    [4, [[null, 1], [2, 3], [4, null]]],
    [1, [[null, 1]]],
  ] as const)('lays %d pages out as spreads', (pages, spreads) => {
    expect(Array.from({ length: spreadCount(pages) }, (_, k) => spreadPages(k, pages))).toEqual(spreads);
  });

  it('draws the trim at the outside edge and mirrors guides on a left page', () => {
    // 6 x 9 with bleed: 441 x 666 points, trimmed to 432 x 648.
    const sheet = { width: 441, height: 666, trimWidth: 432, trimHeight: 648, inside: 54, outside: 36, top: 54, bottom: 43.2, safeGutter: 36, safeEdge: 27 };
    const all = { trim: true, safe: true, text: true };
    const [trim, safe, text] = guideBoxes(sheet, 'recto', all);
    expect(trim).toEqual({ kind: 'trim', top: 1.3514, bottom: 1.3514, left: 0, right: 2.0408 });
    expect(safe).toMatchObject({ left: 8.1633, right: 8.1633, top: 5.4054 });
    expect(text).toMatchObject({ left: 12.2449, right: 8.1633, top: 8.1081, bottom: 6.4865 });
    const verso = guideBoxes(sheet, 'verso', all);
    expect(verso[0]).toMatchObject({ left: 2.0408, right: 0 });
    expect(verso[1]).toMatchObject({ left: 8.1633, right: 8.1633 });
    expect(verso[2]).toMatchObject({ left: 8.1633, right: 12.2449 });
    expect(guideBoxes({ ...sheet, width: 432, height: 648 }, 'recto', { trim: true, safe: false, text: false })).toEqual([]);
  });
});
