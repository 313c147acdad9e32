// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { PreviewWindow, sectionAtOffset, windowAround } from './previewWindow';

describe('the preview window', () => {
  it.each([
    [0, 50, [0, 2]],
    [10, 50, [9, 12]],
    [49, 50, [48, 49]],
    [70, 50, [48, 49]],
    [0, 1, [0, 0]],
    [0, 0, [0, -1]],
  ])('around section %i of %i shows %j', (current, count, range) => expect(windowAround(current, count)).toEqual(range));

  it.each([
    [0, 0],
    [99, 0],
    [100, 1],
    [349, 2],
    [10_000, 3],
  ])('offset %i lies in section %i', (offset, section) => expect(sectionAtOffset([100, 200, 50, 80], offset)).toBe(section));

  it('puts only the sections around the reader into the frame, and replaces only those that changed', () => {
    const root = document.createElement('div');
    document.body.append(root);
    const win = new PreviewWindow(root, window);
    const book = Array.from({ length: 50 }, (_, i) => `<p>Section ${i}</p>`);
    const added: string[] = [];
    win.onShown = (els) => added.push(...els.map((e) => e.textContent ?? ''));
    win.setSections(book);
    const shown = () => [...root.querySelectorAll('[data-section]')].map((e) => e.textContent);
    expect(shown()).toEqual(['Section 0', 'Section 1', 'Section 2']);
    expect(added).toEqual(shown());
    const kept = root.querySelector('[data-section="0"]');
    win.setSections(book.map((s, i) => (i === 1 ? '<p>Changed</p>' : s)));
    expect(shown()).toEqual(['Section 0', 'Changed', 'Section 2']);
    expect(root.querySelector('[data-section="0"]')).toBe(kept);
    expect(added.at(-1)).toBe('Changed');
    win.dispose();
    expect(root.childElementCount).toBe(0);
  });
});
