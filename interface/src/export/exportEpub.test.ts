// The export job's gathering: faces from the interface's folder, pictures and the cover from the
// project, each left out when it cannot be had.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Document } from '../compile';
import { solidPng } from './testPicture';
import { readOpen } from '../ui/EditorSections';
import { fetchEbookFonts, gatherEpubPictures, readCover, type PictureReader } from './exportEpub';
import { themeStyle } from '../ebook/style';

afterEach(() => vi.unstubAllGlobals());

const woff2 = new Uint8Array([0x77, 0x4f, 0x46, 0x32, 0, 1, 0, 0]);

describe('fetching the faces', () => {
  it('keeps the faces that arrive as WOFF2 and leaves out failures and error pages', async () => {
    vi.stubGlobal('fetch', async (url: string) => {
      if (url.endsWith('cinzel-400-normal.woff2')) return new Response(woff2);
      if (url.endsWith('cinzel-700-normal.woff2')) return new Response('<!doctype html>not a font');
      if (url.includes('crimson-pro-400')) throw new Error('offline');
      return new Response('', { status: 404 });
    });
    const faces = await fetchEbookFonts(themeStyle('fantasy'));
    expect([...faces.keys()]).toEqual(['cinzel-400-normal.woff2']);
  });
});

describe('gathering pictures', () => {
  const png = solidPng(20, 10);
  const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 0]);
  const book = (names: string[]): Document => ({
    title: 'T', author: '', wordCount: 0, sceneCount: 1, chapterCount: 0,
    blocks: names.map((name) => ({ type: 'image', name, alt: '', placement: 'full' })),
  });

  it('narrows what is wider than 1600 pixels, types it by its bytes and leaves out what cannot be read', async () => {
    const wide = solidPng(1601, 1);
    const narrowedPng = solidPng(1600, 1);
    const reader: PictureReader = {
      bytes: async (name) => {
        if (name === 'broken.png') throw new Error('disk');
        if (name === 'text.png') return new TextEncoder().encode('hello');
        if (name === 'wide.png') return wide;
        if (name === 'b.jpg') return jpeg;
        return name === 'gone.png' ? undefined : png;
      },
      narrow: async (bytes, _mime, width) => (width === 1600 && bytes === wide ? narrowedPng : bytes),
    };
    const out = await gatherEpubPictures(book(['a.png', 'gone.png', 'broken.png', 'text.png', 'b.jpg', 'wide.png', 'a.png']), reader);
    expect([...out].map(([n, p]) => [n, p.type])).toEqual([
      ['a.png', 'image/png'],
      ['b.jpg', 'image/jpeg'],
      ['wide.png', 'image/png'],
    ]);
    // One that fits is written as stored, a wider one narrowed.
    expect(out.get('a.png')?.bytes).toBe(png);
    expect(out.get('b.jpg')?.bytes).toBe(jpeg);
    expect(out.get('wide.png')?.bytes).toBe(narrowedPng);
  });

  it('reads a cover as stored and drops one that is missing or not a picture', async () => {
    const reader: PictureReader = { bytes: async (n) => (n === 'c.png' ? png : n === 'x.png' ? new Uint8Array([1, 2]) : undefined), narrow: async (b) => b };
    expect(await readCover('c.png', reader)).toEqual({ name: 'c.png', bytes: png, type: 'image/png' });
    expect(await readCover('x.png', reader)).toBeUndefined();
    expect(await readCover('gone.png', reader)).toBeUndefined();
    expect(await readCover(undefined, reader)).toBeUndefined();
  });
});

describe('the open editor sections', () => {
  it.each([
    [null, ['Theme', 'Body text']],
    ['["Drop cap", 3, "Theme"]', ['Drop cap', 'Theme']],
    ['{"a":1}', ['Theme', 'Body text']],
    ['not json', ['Theme', 'Body text']],
  ])('stored %s gives %j', (stored, open) => {
    vi.stubGlobal('localStorage', { getItem: () => stored });
    expect(readOpen('novel-app:bookSections', ['Theme', 'Body text'])).toEqual(open);
  });
});
