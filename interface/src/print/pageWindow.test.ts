import { describe, expect, it } from 'vitest';
import { createPageHolder, listWindow, spreadWindow } from './pageWindow';

describe('the page list window', () => {
  // Pages 100 px tall with a 10 px gap: a stride of 110.
  const view = { stride: 110, gap: 10, reach: 2 };
  it.each([
    ['an empty book', { count: 0, top: 0, height: 300 }, { first: 0, last: 0, before: 0, after: 0 }],
    ['not yet measured: the first pages only', { count: 50, top: 0, height: 300, stride: 0 }, { first: 0, last: 3, before: 0, after: 0 }],
    ['at the top', { count: 50, top: 0, height: 300 }, { first: 0, last: 5, before: 0, after: 45 * 110 - 10 }],
    ['in the middle', { count: 50, top: 2200, height: 300 }, { first: 18, last: 25, before: 18 * 110 - 10, after: 25 * 110 - 10 }],
    ['at the end', { count: 50, top: 50 * 110 - 10 - 300, height: 300 }, { first: 45, last: 50, before: 45 * 110 - 10, after: 0 }],
    ['scrolled past the end (a shorter book now)', { count: 4, top: 5000, height: 300 }, { first: 1, last: 4, before: 100, after: 0 }],
    ['a book shorter than the window', { count: 3, top: 0, height: 300 }, { first: 0, last: 3, before: 0, after: 0 }],
  ])('%s', (_, at, expected) => {
    const w = listWindow({ ...view, ...at });
    expect(w).toEqual(expected);
    // However far it is scrolled, the spacers and pages span the whole list.
    const count = at.count;
    const stride = 'stride' in at ? at.stride : view.stride;
    if (count > 0 && stride > 0) {
      const n = w.last - w.first;
      const gaps = n - 1 + (w.before ? 1 : 0) + (w.after ? 1 : 0);
      expect(w.before + w.after + n * (stride - view.gap) + gaps * view.gap).toBe(count * stride - view.gap);
    }
  });
});

describe('the spread viewer window', () => {
  it.each([
    [0, 5, [1, 2, 3]],
    [1, 5, [1, 2, 3, 4, 5]],
    [2, 5, [2, 3, 4, 5]],
    [2, 4, [2, 3, 4]],
    [10, 400, [18, 19, 20, 21, 22, 23]],
    [0, 1, [1]],
  ])('spread %i of a %i-page book holds pages %j', (spread, count, pages) => {
    expect(spreadWindow(spread, count)).toEqual(pages);
  });
});

describe('the page holder', () => {
  function fixture(unreadable: number[] = []) {
    const reads: number[] = [];
    const pending: (() => void)[] = [];
    const live = new Set<string>();
    let made = 0;
    const holder = createPageHolder({
      read: (n) => {
        reads.push(n);
        return new Promise((resolve) => pending.push(() => resolve(unreadable.includes(n) ? undefined : new Uint8Array([n]))));
      },
      make: (bytes) => {
        const url = `blob:${bytes[0]}-${++made}`;
        live.add(url);
        return url;
      },
      drop: (url) => live.delete(url),
    });
    const settle = async () => {
      while (pending.length) pending.splice(0).forEach((f) => f());
      await new Promise((r) => setTimeout(r, 0));
    };
    return { holder, reads, live, settle };
  }

  it('reads pages as they are wanted, once each, and lets go of those that leave', async () => {
    const { holder, reads, live, settle } = fixture();
    let landed = 0;
    holder.subscribe(() => landed++);
    holder.want([1, 2, 3]);
    holder.want([2, 3, 4]);
    await settle();
    expect(reads).toEqual([1, 2, 3, 4]);
    // Page 1 left while it was read: it is not kept.
    expect([1, 2, 3, 4].map((n) => holder.url(n) !== undefined)).toEqual([false, true, true, true]);
    expect(live.size).toBe(3);
    expect(landed).toBe(2);
    holder.want([4, 5]);
    await settle();
    expect(reads).toEqual([1, 2, 3, 4, 5]);
    expect(live.size).toBe(2);
    holder.release();
    expect(live.size).toBe(0);
    expect(holder.size()).toBe(0);
  });

  it('holds nothing that lands after it is released, and never asks again for an unreadable page', async () => {
    const { holder, reads, live, settle } = fixture([2]);
    holder.want([1, 2]);
    await settle();
    expect(holder.url(2)).toBeUndefined();
    holder.want([1, 2, 3]);
    await settle();
    expect(reads).toEqual([1, 2, 3]);
    holder.want([4]);
    holder.release();
    await settle();
    expect(live.size).toBe(0);
    holder.want([5]);
    expect(reads).toEqual([1, 2, 3, 4]);
  });
});
