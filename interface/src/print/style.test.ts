import { describe, expect, it } from 'vitest';
import { normaliseBookStyle } from '../ebook/style';
import { classicLook, defaultPrintStyle, normalisePrintStyle } from './style';

describe('normalisePrintStyle', () => {
  it('fills every default for nothing stored, and for a value that is not a record', () => {
    for (const stored of [undefined, null, 'style', [1, 2], 7]) expect(normalisePrintStyle(stored, undefined)).toEqual(defaultPrintStyle());
    expect(normalisePrintStyle({}, undefined)).toEqual(defaultPrintStyle());
    const d = defaultPrintStyle();
    expect(d.page).toEqual({ trimId: '6x9', margins: { inside: 0.75, outside: 0.5, top: 0.75, bottom: 0.6 }, bleed: false, autoGutter: true });
    expect(d.customOrnaments).toEqual({ scene: { file: '', widthEm: 2 }, chapter: { file: '', widthEm: 3 }, part: { file: '', widthEm: 4 } });
    expect(d.look.chapter.dropCapLines).toBe(3);
  });

  it('reads an older stored style', () => {
    const style = normalisePrintStyle(
      {
        page: { trimId: '5x8', margins: { inside: 0.9 } },
        folio: 'bottom-centre',
        ornamentScale: 1.5,
        sceneOrnamentScale: 0.8,
        chapterFrame: { style: 'rules', weight: 5, corner: 7 },
        contents: 'true',
        fillPages: true,
        contentsEntry: 'chapter',
        chapterArt: { file: 'a.png', placement: 'wide' },
        customOrnaments: { scene: { file: 'x.svg' }, part: {} },
        legacyKey: 1,
      },
      undefined,
    );
    expect(style.page).toEqual({ trimId: '5x8', margins: { inside: 0.9, outside: 0.5, top: 0.75, bottom: 0.6 }, bleed: false, autoGutter: true });
    expect(style.folio).toBe('bottom-center');
    expect([style.chapterOrnamentScale, style.sceneOrnamentScale, style.partOrnamentScale]).toEqual([1.5, 0.8, 1.5]);
    expect(style.chapterFrame).toEqual({ style: 'headRules', weight: 0.6, corner: '' });
    expect(style.contents).toBe(false);
    expect(style.fillPages).toBe(true);
    expect(style.contentsEntry).toBe('both');
    expect(style.chapterArt).toEqual({ file: 'a.png', placement: 'none' });
    expect(style.customOrnaments).toEqual({ scene: { file: 'x.svg', widthEm: 2 }, chapter: { file: '', widthEm: 3 }, part: { file: '', widthEm: 4 } });
    expect(style).not.toHaveProperty('ornamentScale');
    expect(style).not.toHaveProperty('legacyKey');
  });

  it.each([
    ['frameCorners', 'cornersStepped'],
    ['topBand', 'headRules'],
    ['headDotted', 'headDotted'],
    ['swirl', 'none'],
  ])('maps the frame style %s to %s', (stored, style) => {
    expect(normalisePrintStyle({ chapterFrame: { style: stored } }, undefined).chapterFrame.style).toBe(style);
  });

  it('keeps an unknown trim id, and other stored settings, as stored', () => {
    const style = normalisePrintStyle({ page: { trimId: 'A5', bleed: true }, bodyPt: 12, runningHead: 'none', chapterSink: 30 }, undefined);
    expect(style.page.trimId).toBe('A5');
    expect(style.page.bleed).toBe(true);
    expect([style.bodyPt, style.runningHead, style.chapterSink]).toEqual([12, 'none', 30]);
  });

  it('gives a stored field of the wrong type its default, so the engine never sees it', () => {
    const d = defaultPrintStyle();
    const style = normalisePrintStyle(
      {
        page: { trimId: 9, bleed: 'yes', autoGutter: 0 },
        bodyPt: '12',
        leading: Number.NaN,
        justified: 'true',
        hyphenate: 1,
        indentEm: null,
        runningHead: 7,
        folio: true,
        dropFolio: 'no',
        chaptersRecto: {},
        chapterSink: '22',
        ornamentScale: '2',
        sceneOrnamentScale: [],
      },
      undefined,
    );
    expect(style).toEqual(d);
    const kept = normalisePrintStyle({ bodyPt: 12, runningHead: 'none', dropFolio: false, chapterSink: 0 }, undefined);
    expect([kept.bodyPt, kept.runningHead, kept.dropFolio, kept.chapterSink]).toEqual([12, 'none', false, 0]);
  });

  it('takes the ebook look when the style has none, and keeps its own look otherwise', () => {
    const ebook = { themeId: 'custom', chapter: { fontId: 'inter', dropCapLines: 2 }, body: { sizePt: 12 } };
    const fromEbook = normalisePrintStyle({}, ebook);
    expect(fromEbook.look.chapter).toEqual({ ...classicLook().chapter, fontId: 'inter', dropCapLines: 2 });
    expect(fromEbook.look.themeId).toBe('custom');
    const own = normalisePrintStyle({ look: { sceneBreak: { ornament: 'asterism' } } }, ebook);
    expect(own.look.chapter.fontId).toBe('garamond');
    expect(own.look.sceneBreak).toEqual({ ornament: 'asterism', gapEm: 1.2 });
  });

  it('never hands the typesetter a look field of the wrong type', () => {
    const look = normalisePrintStyle({ look: { chapter: { dropCapLines: 2.5, ornament: null, sizeEm: '2' }, part: 'x' } }, undefined).look;
    expect(look.chapter.dropCapLines).toBe(3);
    expect(look.chapter.ornament).toBe('fleuron');
    expect(look.chapter.sizeEm).toBe(1.67);
    expect(look.part).toEqual(classicLook().part);
  });

  it('completes a completed style to itself', () => {
    const style = normalisePrintStyle({ page: { trimId: '5.5x8.5' }, chapterFrame: { style: 'frame', weight: 2 } }, undefined);
    expect(normalisePrintStyle(JSON.parse(JSON.stringify(style)), undefined)).toEqual(style);
  });
});

describe('the print look beside the ebook look', () => {
  // One look record and one reader; the two rules differ only in what they keep. Older styles of
  // either kind must keep reading as they always have.
  const stored = {
    body: { sizePt: 13, extra: 1 },
    chapter: { case: 'wavy', align: 'right', ornamentPosition: 'beside', dropCap: 'hanging', dropCapLines: 6, note: 'x' },
    part: { case: 'upper', sizePt: 30 },
  };
  const at = (record: unknown, path: string) => path.split('.').reduce((v: any, key) => v?.[key], record);

  it.each([
    ['chapter.case', 'wavy', 'smallcaps'],
    ['chapter.align', 'right', 'center'],
    ['chapter.ornamentPosition', 'beside', 'below'],
    ['chapter.dropCap', 'hanging', 'sunken'],
    ['chapter.dropCapLines', 6, 3],
    ['chapter.note', undefined, 'x'],
    ['body.extra', undefined, 1],
    ['body.sizePt', undefined, 13],
    ['body.sizeEm', 1.08, 1.08],
    ['part.sizeEm', 2.31, 2.31],
    ['part.case', 'upper', 'upper'],
  ])('%s reads as %j in print and %j in the ebook', (path, print, ebook) => {
    expect(at(normalisePrintStyle({ look: stored }, undefined).look, path)).toEqual(print);
    expect(at(normaliseBookStyle(stored), path)).toEqual(ebook);
  });

  it.each([
    [0, 0, 3],
    [4, 4, 4],
    [11, 11, 3],
    [-1, 3, 3],
    [2.5, 3, 3],
  ])('a stored line count of %j reads as %j in print and %j in the ebook', (lines, print, ebook) => {
    const look = { chapter: { dropCapLines: lines } };
    expect(normalisePrintStyle({ look }, undefined).look.chapter.dropCapLines).toBe(print);
    expect(normaliseBookStyle(look).chapter.dropCapLines).toBe(ebook);
  });
});
