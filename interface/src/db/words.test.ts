import { describe, expect, it } from 'vitest';
import { countWords } from './words';

describe('countWords', () => {
  it.each([
    ['', 0],
    ['   ', 0],
    ['one', 1],
    ['  two words ', 2],
    ['line\nbreak\ttab', 3],
    ['no\u00a0break\u3000ideographic\u2028line\ufeffmark\u202fnarrow\u205fmath\u2005four', 8],
    ['\v\f\r\u1680\u2000\u200a', 0],
    // Not blank to JavaScript, so inside the word: zero-width space, joiners, NEL.
    ['zero\u200bwidth\u200djoin\u0085nel', 1],
    ['emoji 🙂 two 🙂', 4],
  ])('%j has %i words', (text, n) => {
    expect(countWords(text)).toBe(n);
    // The same count as splitting on `\s`, the rule the stored counts were made with.
    expect(text.trim() === '' ? 0 : text.trim().split(/\s+/u).length).toBe(n);
  });
});
