import { describe, expect, it, vi } from 'vitest';
import { narrowedOnce } from './narrowedOnce';

const photo = (n: number) => new Uint8Array([0xff, 0xd8, n, 1, 2, 3]);
const narrowing = (out: Uint8Array) => vi.fn(async () => out);

describe('narrowing a picture once', () => {
  it('gives the kept result for the same bytes, type and width, each caller its own copy', async () => {
    const narrow = narrowing(new Uint8Array([9, 9, 9]));
    const first = await narrowedOnce(photo(1), 'image/jpeg', 1600, narrow);
    // An export hands its copy to a worker, which empties it.
    structuredClone(first, { transfer: [first.buffer] });
    const second = await narrowedOnce(photo(1), 'image/jpeg', 1600, narrow);
    expect([...second]).toEqual([9, 9, 9]);
    expect(narrow).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['other bytes', photo(3), 'image/jpeg', 1600],
    ['another width', photo(2), 'image/jpeg', 1200],
    ['another type', photo(2), 'image/png', 1600],
  ])('narrows again for %s', async (_, bytes, mime, width) => {
    await narrowedOnce(photo(2), 'image/jpeg', 1600, narrowing(new Uint8Array([1])));
    const narrow = narrowing(new Uint8Array([2]));
    expect([...(await narrowedOnce(bytes, mime, width, narrow))]).toEqual([2]);
    expect(narrow).toHaveBeenCalledTimes(1);
  });

  it('keeps nothing for bytes that came back as they went in', async () => {
    const bytes = photo(4);
    const narrow = vi.fn(async () => bytes);
    await narrowedOnce(bytes, 'image/jpeg', 1600, narrow);
    await narrowedOnce(bytes, 'image/jpeg', 1600, narrow);
    expect(narrow).toHaveBeenCalledTimes(2);
  });

  it('lets the oldest go once the kept ones pass their bound', async () => {
    const big = () => narrowing(new Uint8Array(30 * 2 ** 20));
    for (const n of [10, 11, 12]) await narrowedOnce(photo(n), 'image/jpeg', 1600, big());
    const again = (n: number) => {
      const narrow = big();
      return narrowedOnce(photo(n), 'image/jpeg', 1600, narrow).then(() => narrow.mock.calls.length);
    };
    expect(await again(12)).toBe(0);
    expect(await again(10)).toBe(1);
  });
});
