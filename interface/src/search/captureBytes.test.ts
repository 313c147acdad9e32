import { describe, expect, it } from 'vitest';
import { decodeCapture, encodeCapture } from './captureBytes';
import type { ReplaceCapture } from './repository';

const long = '“Northanger” — 🙂 '.repeat(2000);
const captureWith = (title: string) =>
  ({
    scenes: [
      { id: 'a', content: '{"type":"doc"}', wordCount: 3, title: 'Dawn', synopsis: '' },
      { id: 'b', content: long, wordCount: 6000, title, synopsis: 'x' },
      // A damaged row: what is not text stays as it is.
      { id: 'c', content: undefined, wordCount: Number.NaN, title: { not: 'text' }, synopsis: null },
    ],
    matter: [{ id: 'm', content: '', title: 'Dedication' }],
    chapters: [{ id: 'ch', title: 'One' }],
    parts: [],
  }) as unknown as ReplaceCapture;

describe('undo captures as blocks of memory', () => {
  it.each([
    ['well-formed text', 'a pair 🙂 of halves'],
    // Stored text can hold an unpaired surrogate; a decoder would turn it into U+FFFD.
    ['an unpaired surrogate', 'half \ud83d of a pair'],
  ])('give back every row exactly, with %s', (_, title) => {
    const capture = captureWith(title);
    const back = decodeCapture(structuredClone(encodeCapture(capture)));
    expect(back).toEqual(capture);
    expect(back.scenes[1]!.content).toBe(long);
    expect(back.scenes[1]!.title).toBe(title);
    expect(Object.keys(back.scenes[2]!).sort()).toEqual(['content', 'id', 'synopsis', 'title', 'wordCount']);
  });
});
