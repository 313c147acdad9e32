import { describe, expect, it } from 'vitest';
import { gradePicture } from './geometry';
import { bookThemes } from './looks';
import { artOverride, cleanOverrides, printPictureNames, readingLine, sliderValue, withChapterArt, withLook, withOverride, withTheme } from './setupEdits';
import { defaultPrintStyle } from './style';

describe('print setup edits', () => {
  it('turns bleed on for art that runs off the paper, and leaves it on afterwards', () => {
    const full = withChapterArt(defaultPrintStyle(), { placement: 'fullPage' });
    expect(full.page.bleed).toBe(true);
    expect(withChapterArt(full, { placement: 'banner' }).page.bleed).toBe(true);
    expect(withChapterArt(defaultPrintStyle(), { placement: 'mark' }).page.bleed).toBe(false);
    expect(withChapterArt(defaultPrintStyle(), { placement: 'bannerBleed' }).page.bleed).toBe(true);
  });

  it('makes the look custom on a hand change, and a theme replaces it whole with its printed band', () => {
    const custom = withLook(defaultPrintStyle(), 'chapter', { case: 'upper' });
    expect(custom.look.themeId).toBe('custom');
    expect(custom.look.chapter.case).toBe('upper');
    const romance = withTheme(custom, 'romance');
    expect(romance.look.themeId).toBe('romance');
    expect(romance.look.chapter).toMatchObject({ case: 'title', fontId: 'crimson', ornamentPosition: 'above', dropCap: 'raised', dropCapLines: 2 });
    expect(romance.look.sceneBreak.ornament).toBe('romanceBand');
    // The theme table itself is left as it was.
    expect(bookThemes.find((t) => t.id === 'romance')!.style.sceneBreak.ornament).toBe('fleuron');
  });

  it('sets and removes override keys, and drops the record with its last key', () => {
    const style = withChapterArt(defaultPrintStyle(), { file: 'a.png', placement: 'banner' });
    const art = withOverride(undefined, 'art', artOverride(style, 'fullPage'));
    expect(art).toEqual({ art: { file: 'a.png', placement: 'fullPage' } });
    const both = withOverride(art, 'dropCapLines', 4);
    expect(withOverride(both, 'art', undefined)).toEqual({ dropCapLines: 4 });
    expect(withOverride(withOverride(both, 'art', undefined), 'dropCapLines', undefined)).toBeUndefined();
  });

  it('edits only well-shaped overrides of a stored row', () => {
    expect(cleanOverrides({ art: 'old.png', verso: { placement: 'fillPage' }, dropCap: true, dropCapLines: 3, extra: 1 })).toEqual({
      verso: { file: '', placement: 'fillPage', when: '' },
      dropCapLines: 3,
    });
    expect(cleanOverrides({ art: 'old.png' })).toBeUndefined();
    expect(cleanOverrides('text')).toBeUndefined();
  });

  it('knows every picture the print settings name, the chapters’ included', () => {
    const style = defaultPrintStyle();
    style.customOrnaments.scene.file = 'o.svg';
    style.chapterFrame.corner = 'c.svg';
    const names = printPictureNames(style, [{ print: { verso: { file: 'v.jpg', placement: 'inMargins', when: '' } } }, {}]);
    expect([...names].sort()).toEqual(['c.svg', 'o.svg', 'v.jpg']);
  });

  it.each([
    [0.75, '″', '0.750″'],
    [1.4, '×', '1.40×'],
    [11, 'pt', '11pt'],
    [11.5, 'pt', '11.50pt'],
    [22, '%', '22%'],
  ])('shows %s %s as %s', (v, unit, text) => expect(sliderValue(v, unit)).toBe(text));

  it('reads a picture against its box', () => {
    const box = { widthIn: 6.125, heightIn: 9.25, widthPx: 1838, heightPx: 2775, crops: true };
    expect(readingLine(gradePicture('a.png', 1200, 400, box))).toEqual({ kind: 'poor', ppi: '43 ppi.', rest: ` This will print soft — re-export at ${(2775).toLocaleString()} px tall for 300 ppi.` });
    expect(readingLine(gradePicture('a.png', 1500, 3000, box))).toEqual({ kind: 'low', text: `245 ppi — re-export at ${(1838).toLocaleString()} px wide for 300 ppi` });
    expect(readingLine(gradePicture('a.SVG', 0, 0, box))).toEqual({ kind: 'good', text: 'Vector — sharp at any size' });
  });
});
