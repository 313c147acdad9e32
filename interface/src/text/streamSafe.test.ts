import { describe, expect, it } from 'vitest';
import { COMBINING_GRAPHEME_JOINER as CGJ, streamSafe, streamSafeValue } from './streamSafe';

const ACUTE = '\u0301';
const marks = (n: number) => ACUTE.repeat(n);
/** The longest run of marks that are not the joiner, counted in code points. */
const longestRun = (text: string) => Math.max(0, ...[...text.matchAll(/(?:(?!\u034f)\p{M})+/gu)].map((m) => [...m[0]].length));
/** The text's own joiner after every `spacing` of `n` marks, but not after the last. */
const joined = (n: number, spacing: number) => `a${Array.from({ length: n }, (_, i) => ACUTE + ((i + 1) % spacing === 0 && i + 1 < n ? CGJ : '')).join('')}`;
/** The longest run of marks and ignorables that no joiner breaks, in code points. */
const longestMarkRun = (text: string) => Math.max(0, ...[...text.matchAll(/(?:(?!\u034f)[\p{M}\p{Default_Ignorable_Code_Point}])+/gu)].map((m) => [...m[0]].length));

describe('streamSafe', () => {
  it.each([
    ['plain text', 'The salt road', 'The salt road'],
    ['thirty marks, left alone', `e${marks(30)}`, `e${marks(30)}`],
    ['thirty-one marks, a joiner after the thirtieth', `e${marks(31)}x`, `e${marks(30)}${CGJ}${ACUTE}x`],
    ['sixty marks, a joiner between the two thirties only', `e${marks(60)}`, `e${marks(30)}${CGJ}${marks(30)}`],
    ['marks outside the first plane, counted as one each', `e${'\u{1D167}'.repeat(31)}`, `e${'\u{1D167}'.repeat(30)}${CGJ}\u{1D167}`],
    ['a run already broken by a joiner', `e${marks(30)}${CGJ}${marks(30)}`, `e${marks(30)}${CGJ}${marks(30)}`],
    // The typesetter's cases, cut for cut: the text's own joiners where it has them inside a long run.
    ['a joiner every 10, a run the joiners keep short', joined(40, 10), joined(40, 10)],
    ['a joiner every 45: one put in at 30, the text\'s own at 45', joined(60, 45), `a${marks(30)}${CGJ}${marks(15)}${CGJ}${marks(15)}`],
    ['a joiner after every mark', joined(20, 1), joined(20, 1)],
    ['twenty-nine marks, a joiner, two more', `a${marks(29)}${CGJ}${marks(2)}`, `a${marks(29)}${CGJ}${marks(2)}`],
    ['a text that starts with a joiner', `${CGJ}${marks(30)}`, `${CGJ}${marks(30)}`],
    // Marks of class 0 and ignorables count, as the shaper attaches or passes over them all.
    ['enclosing circles', `e${'\u20dd'.repeat(31)}`, `e${'\u20dd'.repeat(30)}${CGJ}\u20dd`],
    ['Tibetan spacing marks', `e${'\u0f7f'.repeat(31)}`, `e${'\u0f7f'.repeat(30)}${CGJ}\u0f7f`],
    ['variation selectors', `e${'\ufe0f'.repeat(31)}`, `e${'\ufe0f'.repeat(30)}${CGJ}\ufe0f`],
    ['zero width joiners', `e${'\u200d'.repeat(31)}`, `e${'\u200d'.repeat(30)}${CGJ}\u200d`],
    // Counted in compatibility decompositions: U+0344 is two marks, U+1E09 a letter and two, U+FF9E one.
    ['two marks in one character', `e${'\u0344'.repeat(16)}`, `e${'\u0344'.repeat(15)}${CGJ}\u0344`],
    ['a letter ending in two marks', `\u1e09${marks(29)}`, `\u1e09${marks(28)}${CGJ}${ACUTE}`],
    ['halfwidth sound marks', `\uff76${'\uff9e'.repeat(31)}`, `\uff76${'\uff9e'.repeat(30)}${CGJ}\uff9e`],
    ['ordinary Vietnamese, decomposed', 'Tie\u0302\u0301ng Vie\u0323\u0302t', 'Tie\u0302\u0301ng Vie\u0323\u0302t'],
    ['an emoji family', '\u{1f469}\u200d\u{1f469}\u200d\u{1f467}', '\u{1f469}\u200d\u{1f469}\u200d\u{1f467}'],
  ])('%s', (_, text, expected) => expect(streamSafe(text)).toBe(expected));

  it('keeps every run short in a seeded sweep of mixed marks and joiners, adds only joiners, and is its own fixed point', () => {
    const kinds = ['\u0301', '\u0323', '\u0344', '\u{1d167}', '\u20dd', '\u0f7f', '\u093f', '\ufe0f', '\u{e0100}', '\u200d', '\u00ad', CGJ];
    const bases = ['a', ' ', '\u00e9', '\u1e09', '\u0915', '\u05d0'];
    let seed = 20261218;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed % n;
    };
    for (let t = 0; t < 300; t += 1) {
      let text = '';
      for (let p = 1 + random(12); p > 0; p -= 1) {
        if (random(3) > 0) text += bases[random(bases.length)];
        const mark = kinds[random(kinds.length)];
        const spacing = random(2) === 0 ? 0 : 1 + random(40);
        for (let m = random(4) === 0 ? random(400) : random(40); m > 0; m -= 1) text += mark + (spacing > 0 && m % spacing === 0 ? CGJ : '');
      }
      const out = streamSafe(text);
      expect(longestMarkRun(out)).toBeLessThanOrEqual(30);
      expect(streamSafe(out)).toBe(out);
      expect(out.length - text.length).toBe(out.split(CGJ).length - text.split(CGJ).length);
    }
  });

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
