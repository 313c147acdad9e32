import { describe, expect, it } from 'vitest';
import { failureNotice } from './failure';

describe('failureNotice', () => {
  it.each([
    ['an error', new Error('That file is not valid JSON.'), 'That file is not valid JSON.'],
    ['an error whose message repeats its type', new TypeError('Error: Unsupported image type: .bmp'), 'Unsupported image type: .bmp'],
    ["a host's plain answer", 'Error: the folder is read-only', 'the folder is read-only'],
    ['a message that only mentions an error', new Error('Could not save: Disk full'), 'Could not save: Disk full'],
    ['an error without a message', new RangeError(), 'RangeError'],
  ])('gives the sentence of %s', (_, failure, text) => {
    expect(failureNotice(failure)).toBe(text);
  });
});
