import { describe, expect, it } from 'vitest';
import { COMBINING_GRAPHEME_JOINER as CGJ, streamSafe, streamSafeValue } from './streamSafe';

const ACUTE = '\u0301';
const marks = (n: number) => ACUTE.repeat(n);
/** The longest run of marks that are not the joiner, counted in code points. */
const longestRun = (text: string) => Math.max(0, ...[...text.matchAll(/(?:(?!\u034f)\p{M})+/gu)].map((m) => [...m[0]].length));

describe('streamSafe', () => {
  it.each([
    ['plain text', 'The salt road', 'The salt road'],
    ['thirty marks, left alone', `e${marks(30)}`, `e${marks(30)}`],
    ['thirty-one marks, a joiner after the thirtieth', `e${marks(31)}x`, `e${marks(30)}${CGJ}${ACUTE}x`],
    ['sixty marks, a joiner between the two thirties only', `e${marks(60)}`, `e${marks(30)}${CGJ}${marks(30)}`],
    ['marks outside the first plane, counted as one each', `e${'\u{1D167}'.repeat(31)}`, `e${'\u{1D167}'.repeat(30)}${CGJ}\u{1D167}`],
    ['a run already broken by a joiner', `e${marks(30)}${CGJ}${marks(30)}`, `e${marks(30)}${CGJ}${marks(30)}`],
  ])('%s', (_, text, expected) => expect(streamSafe(text)).toBe(expected));

  it('keeps the runs a shaper meets short however many marks there are: doubling the marks doubles the text to shape', () => {
    const sizes = [16_000, 32_000, 64_000].map((n) => {
      const out = streamSafe(`a${marks(n)} b`);
      expect(longestRun(out)).toBe(30);
      expect(streamSafe(out)).toBe(out);
      return { joiners: out.split(CGJ).length - 1 };
    });
    expect(sizes.map((s) => s.joiners)).toEqual([533, 1066, 2133]);
  });

  it('reaches every text of a book, and gives back the parts it did not change as they were', () => {
    const plain = { type: 'paragraph', runs: [{ text: 'plain' }] };
    const book = { title: `T${marks(31)}`, blocks: [plain, { type: 'verse', lines: [[{ text: `v${marks(40)}`, italic: true }]] }], wordCount: 3 };
    const safe = streamSafeValue(book);
    expect(safe.title).toBe(`T${marks(30)}${CGJ}${ACUTE}`);
    expect(safe.blocks[1]).toEqual({ type: 'verse', lines: [[{ text: `v${marks(30)}${CGJ}${marks(10)}`, italic: true }]] });
    expect(safe.blocks[0]).toBe(plain);
    expect(book.title).toBe(`T${marks(31)}`);
    const untouched = { blocks: [plain] };
    expect(streamSafeValue(untouched)).toBe(untouched);
  });
});
