import { describe, expect, it } from 'vitest';
import {
  artBox,
  effectiveMargins,
  estimatePageCount,
  gradePicture,
  headFootClearance,
  marginProblems,
  minimumGutter,
  ornamentWidthFor,
  pictureLimits,
  textWidthInches,
  versoBox,
} from './geometry';
import { defaultPageSetup, type PageSetup } from './style';

const setup = (patch: Partial<PageSetup> = {}): PageSetup => ({ ...defaultPageSetup(), ...patch });

describe('print geometry', () => {
  it.each([
    [0, 24],
    [8886, 24],
    [8887, 25],
    [90000, 248],
  ])('estimates %d words at %d pages', (words, pages) => {
    expect(estimatePageCount(words)).toBe(pages);
  });

  it('estimates fewer pages on a larger trim and more with larger type', () => {
    expect(estimatePageCount(90000, setup({ trimId: '5x8' }))).toBeGreaterThan(248);
    expect(estimatePageCount(90000, setup(), 12)).toBeGreaterThan(248);
    expect(estimatePageCount(90000, setup({ trimId: 'A5' }))).toBe(248);
  });

  it.each([
    [150, 0.375],
    [151, 0.5],
    [300, 0.5],
    [500, 0.625],
    [700, 0.75],
    [701, 0.875],
  ])('needs a gutter at %d pages of %d', (pages, gutter) => {
    expect(minimumGutter(pages)).toBe(gutter);
  });

  it('clears room for the running head and folio', () => {
    const c = headFootClearance(setup(), 11);
    expect(c.top).toBeCloseTo(0.6235, 4);
    expect(c.bottom).toBeCloseTo(0.5071, 4);
    const bled = headFootClearance(setup({ bleed: true }), 11);
    expect(bled.top - c.top).toBeCloseTo(0.25, 10);
  });

  it('widens the gutter for the page count, and reports margins below the printer limits', () => {
    const thin = setup({ margins: { inside: 0.5, outside: 0.2, top: 0.3, bottom: 0.6 } });
    expect(effectiveMargins(thin, 400).inside).toBe(0.875);
    expect(effectiveMargins({ ...thin, autoGutter: false }, 400).inside).toBe(0.5);
    expect(effectiveMargins(thin, 400, 11)).toMatchObject({ outside: 0.2, top: headFootClearance(thin, 11).top, bottom: 0.6 });
    expect(marginProblems({ ...thin, autoGutter: false }, 400)).toEqual([
      { edge: 'inside', is: 0.5, needs: 0.625 },
      { edge: 'outside', is: 0.2, needs: 0.25 },
    ]);
    // With a body size the running head's room counts too; the bottom's 0.6 covers the folio.
    expect(marginProblems({ ...thin, autoGutter: false }, 400, 11).map((p) => p.edge)).toEqual(['inside', 'outside', 'top']);
    expect(marginProblems(setup(), 24, 11)).toEqual([]);
  });

  it('raises the margins only as the engine does: head and folio when shown, a frame, and the safe edge with bleed', () => {
    const low = setup({ margins: { inside: 0.25, outside: 0.3, top: 0.3, bottom: 0.3 }, autoGutter: false });
    const furniture = (runningHead: string, folio: string, frame = 'none', weight = 0.6) => ({
      bodyPt: 11,
      runningHead,
      folio,
      chapterFrame: { style: frame, weight },
    });
    const c = headFootClearance(low, 11);
    // Head and folio off: the book keeps the set top and bottom, and the setup flags neither.
    expect(effectiveMargins(low, 24, furniture('none', 'none'))).toEqual(low.margins);
    expect(marginProblems(low, 24, furniture('none', 'none')).map((p) => p.edge)).toEqual(['inside']);
    expect(effectiveMargins(low, 24, furniture('author-title', 'none'))).toMatchObject({ top: c.top, bottom: 0.3 });
    expect(effectiveMargins(low, 24, furniture('none', 'bottom-center'))).toMatchObject({ top: 0.3, bottom: c.bottom });
    // A folio at the head stands on the running head's line.
    expect(effectiveMargins(low, 24, furniture('none', 'top-outside')).top).toBe(c.top);
    // A frame around the text block has its minimum on every side, the spine's included.
    const cornered = effectiveMargins(low, 24, furniture('none', 'none', 'cornersBracket'));
    for (const edge of ['inside', 'outside', 'top', 'bottom'] as const) expect(cornered[edge]).toBeCloseTo(0.43, 10);
    expect(effectiveMargins(low, 24, furniture('none', 'none', 'headBox'))).toEqual(low.margins);
    // A heavy double rule needs more at the sides: its outer stroke, the inner line further in, and
    // half a body size of clearance from the text, past the safe edge.
    const heavy = effectiveMargins(low, 24, furniture('none', 'none', 'frameDouble', 2.5));
    // At this weight the second line stands 2.6 weights in, to keep one weight of white between the two.
    const side = 0.25 + (2.2 * 2.5 + 5.5 + 2.6 * 2.5 + 1.25) / 72;
    expect(heavy.inside).toBeCloseTo(side, 10);
    expect(heavy.outside).toBeCloseTo(side, 10);
    expect(heavy.top).toBeCloseTo(0.43, 10);
    expect(marginProblems(low, 24, furniture('none', 'none', 'frameDouble', 2.5)).find((p) => p.edge === 'inside')?.needs).toBeCloseTo(side, 10);
    // With bleed, 0.375 from the trim is 0.5 from the page box's edge; the text block narrows to match.
    const bled = { ...low, bleed: true };
    expect(effectiveMargins(bled, 24)).toEqual({ inside: 0.25, outside: 0.5, top: 0.5, bottom: 0.5 });
    const framed = effectiveMargins(bled, 24, furniture('none', 'none', 'frame'));
    for (const edge of ['outside', 'top', 'bottom'] as const) expect(framed[edge]).toBeCloseTo(0.68, 10);
    // The spine has no bleed, only the wider safe edge.
    expect(framed.inside).toBeCloseTo(0.375 + 0.18, 10);
    expect(textWidthInches(bled, 24)).toBeCloseTo(6.125 - 0.25 - 0.5, 10);
    expect(marginProblems(bled, 24).map((p) => [p.edge, p.needs])).toEqual([
      ['inside', 0.375],
      ['outside', 0.5],
      ['top', 0.5],
      ['bottom', 0.5],
    ]);
    // Fewer lines are estimated where the book really has a taller top and bottom.
    expect(estimatePageCount(90000, low, 11, 1.4, furniture('none', 'none'))).toBeLessThan(estimatePageCount(90000, low, 11, 1.4, furniture('author-title', 'bottom-center', 'frame')));
  });

  it('measures the text block, with bleed added at the outside', () => {
    expect(textWidthInches(setup(), 24)).toBeCloseTo(4.75, 10);
    expect(textWidthInches(setup({ bleed: true }), 24)).toBeCloseTo(4.875, 10);
    expect(textWidthInches(setup(), 400)).toBeCloseTo(4.625, 10);
  });

  it('stages each picture at the widest any of its uses needs at 24 pages', () => {
    const blocks = ['small', 'half', 'full', 'wrapLeft', 'wrapRight', 'page'].map((placement) => ({ type: 'image', name: placement, placement }));
    blocks.push({ type: 'image', name: 'twice', placement: 'half' }, { type: 'image', name: 'twice', placement: 'full' }, { type: 'paragraph', name: 'x', placement: 'full' });
    expect(Object.fromEntries(pictureLimits(blocks, setup(), 24))).toEqual({
      small: 514,
      half: 856,
      full: 1710,
      wrapLeft: 599,
      wrapRight: 599,
      page: 2160,
      twice: 1710,
    });
  });

  it('grades pictures by the axis that limits them', () => {
    const full = artBox('fullPage', setup(), 24)!;
    expect(full).toMatchObject({ widthIn: 6.125, heightIn: 9.25, crops: true });
    expect(gradePicture('a.jpg', 1200, 400, full)).toEqual({ kind: 'raster', ppi: 43, grade: 'poor', neededPx: 2775, axis: 'height' });
    expect(gradePicture('a.jpg', 1838, 2775, full)).toMatchObject({ ppi: 300, grade: 'good', axis: 'width' });
    expect(gradePicture('a.png', 1300, 0, full)).toMatchObject({ ppi: 212, grade: 'low', neededPx: 1838 });
    expect(gradePicture('a.png', 0, 0, full)).toMatchObject({ ppi: 0, grade: 'poor' });
    expect(gradePicture('a.SVG', 10, 10, full)).toEqual({ kind: 'vector' });
  });

  it('sizes art and facing pictures by placement', () => {
    expect(artBox('banner', setup(), 24)).toMatchObject({ widthIn: 4.75, heightIn: 2.5, crops: false });
    const mark = artBox('mark', setup(), 24)!;
    expect([mark.widthIn, mark.heightIn, mark.widthPx]).toEqual([expect.closeTo(1.9, 10), expect.closeTo(0.475, 10), 570]);
    expect(artBox('bannerBleed', setup(), 24)).toMatchObject({ widthIn: 6.125, heightIn: 2.625, crops: true });
    expect(artBox('none', setup(), 24)).toBeUndefined();
    const inMargins = versoBox('inMargins', setup(), 24, 11)!;
    expect(inMargins.widthIn).toBeCloseTo(4.75, 10);
    expect(inMargins.heightIn).toBeCloseTo(7.65, 10);
    expect(versoBox('fillPage', setup(), 24, 11)).toMatchObject({ widthPx: 1838, heightPx: 2775 });
    expect(versoBox('other', setup(), 24, 11)).toBeUndefined();
  });

  it.each([
    [undefined, 'scene', 2],
    [Number.NaN, 'chapter', 3],
    [-1, 'part', 4],
    [4, 'scene', 8],
    [3.9, 'part', 4],
  ] as const)('gives ornament art of aspect %s for %s a width of %d em', (aspect, which, width) => {
    expect(ornamentWidthFor(aspect, which)).toBe(width);
  });
});
