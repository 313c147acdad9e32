import { describe, expect, it } from 'vitest';
import type { Block, Document } from '../compile';
import { writeMarkdownPictures, type PictureWriter } from './compileExport';
import type { PictureSource } from './pictures';
import { solidPng } from './testPicture';

const image = (name: string): Block => ({ type: 'image', name, alt: '', placement: 'full' });
const book = (names: string[]): Document => ({ title: 'T', author: '', blocks: names.map(image), wordCount: 0, sceneCount: 1, chapterCount: 1 });

/** Every picture reads as [1] but lost.png; wide ones are narrowed to [9], a GIF to PNG bytes. */
const source: PictureSource = {
  bytes: async (name) => (name === 'lost.png' ? undefined : new Uint8Array([1])),
  size: async (name) => {
    if (name === 'unmeasured.png') throw new Error('cannot decode');
    return { width: 4000, height: 1000 };
  },
  narrow: async (_bytes, mime) => (mime === 'image/gif' ? solidPng(2, 1) : new Uint8Array([9])),
};

function folder(failing: string[] = []) {
  const files = new Map<string, number[]>();
  const made: string[] = [];
  const fs: PictureWriter = {
    mkdir: async (path) => void made.push(path),
    writeFile: async (path, bytes) => {
      if (failing.some((f) => path.endsWith(f))) throw new Error('disk full');
      files.set(path, [...bytes]);
    },
  };
  return { fs, files, made };
}

describe('the Markdown export’s pictures', () => {
  it('go into images beside the file: narrowed as for Word, else as stored; unreadable and unsafe names left out', async () => {
    const { fs, files, made } = folder();
    const names = ['wide.png', 'photo.JPEG', 'drawing.svg', 'wide.gif', 'unmeasured.png', 'lost.png', '../evil.png', 'wide.png'];
    expect(await writeMarkdownPictures(book(names), source, '/home/ann/out/book.md', fs)).toEqual([]);
    expect(made).toEqual(['/home/ann/out/images']);
    expect(Object.fromEntries(files)).toEqual({
      '/home/ann/out/images/wide.png': [9],
      '/home/ann/out/images/photo.JPEG': [9],
      '/home/ann/out/images/drawing.svg': [1],
      '/home/ann/out/images/wide.gif': [1],
      '/home/ann/out/images/unmeasured.png': [1],
    });
  });

  it('makes no folder for a book without pictures and names the pictures it could not write', async () => {
    const none = folder();
    expect(await writeMarkdownPictures(book([]), source, 'C:\\Books\\book.md', none.fs)).toEqual([]);
    expect(none.made).toEqual([]);
    const some = folder(['wide.png']);
    expect(await writeMarkdownPictures(book(['wide.png', 'drawing.svg']), source, 'C:\\Books\\book.md', some.fs)).toEqual(['wide.png']);
    expect([...some.files.keys()]).toEqual(['C:\\Books\\images\\drawing.svg']);
  });
});
