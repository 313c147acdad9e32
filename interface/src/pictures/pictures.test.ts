import { describe, expect, test } from 'vitest';
import { isGeneratedPictureName, isPictureFileName, isPlainFileName, newPictureName, pictureMimeType } from './names';
import { looksPhotographic } from './photographic';
import { referencedPictures } from './references';
import { headerSize } from './header';
import { solidPng } from '../export/testPicture';

describe('picture names', () => {
  const types: [string, string][] = [
    ['a.png', 'image/png'],
    ['a.JPEG', 'image/jpeg'],
    ['a.b.jpg', 'image/jpeg'],
    ['a.gif', 'image/gif'],
    ['a.webp', 'image/webp'],
    ['a.avif', 'image/avif'],
    ['a.svg', 'image/svg+xml'],
    ['a.bmp', 'application/octet-stream'],
    ['png', 'application/octet-stream'],
  ];
  test.each(types)('%s is %s', (name, mime) => expect(pictureMimeType(name)).toBe(mime));

  test('picture file names need a point and a known extension', () => {
    expect(['a.png', 'b.Svg', '.webp'].map(isPictureFileName)).toEqual([true, true, true]);
    expect(['png', 'a.bmp', 'a.png.txt'].map(isPictureFileName)).toEqual([false, false, false]);
  });

  test('new names are an identifier and the extension of the stored type', () => {
    expect(newPictureName('image/jpeg')).toMatch(/^[0-9a-f-]{36}\.jpg$/);
    expect(newPictureName('image/svg+xml')).toMatch(/^[0-9a-f-]{36}\.svg$/);
    expect(newPictureName('image/gif')).toMatch(/^[0-9a-f-]{36}\.png$/);
    expect(isGeneratedPictureName(newPictureName('image/png'))).toBe(true);
  });

  // Only generated names are joined to a folder path; names from documents or pasted pages are not.
  const refused: unknown[] = [
    '../../etc/passwd.png',
    'a3d1c1de-2f0e-4b1a-9c55-0b4f5b9f3d11.png/../../x.png',
    '..\\a3d1c1de-2f0e-4b1a-9c55-0b4f5b9f3d11.png',
    'a3d1c1de-2f0e-4b1a-9c55-0b4f5b9f3d11.png\0',
    'a3d1c1de-2f0e-4b1a-9c55-0b4f5b9f3d11.exe',
    'A3D1C1DE-2F0E-4B1A-9C55-0B4F5B9F3D11.png',
    'cover.png',
    '',
    null,
    42,
  ];
  test.each(refused)('%j may not reach a path', (name) => expect(isGeneratedPictureName(name)).toBe(false));

  test('plain file names from a folder listing', () => {
    expect(['cover.png', 'my map.jpg'].map(isPlainFileName)).toEqual([true, true]);
    expect(['', '.', '..', 'a/b.png', 'a\\b.png', '..png', 'a\0.png'].map(isPlainFileName)).toEqual(Array(7).fill(false));
  });
});

describe('photographic test', () => {
  const pixels = (width: number, height: number, at: (x: number, y: number) => number[]) => {
    const out = new Uint8ClampedArray(width * height * 4);
    for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) out.set(at(x, y), (y * width + x) * 4);
    return out;
  };
  const noise = (x: number, y: number) => [(x * 37 + y * 91) % 256, (x * 53 + y * 17) % 256, (x * 11 + y * 29) % 256, 255];
  const cases: [string, Uint8ClampedArray, number, boolean][] = [
    ['opaque noise', pixels(50, 40, noise), 50, true],
    ['noise with one transparent pixel', pixels(50, 40, (x, y) => (x === 3 && y === 3 ? [0, 0, 0, 249] : noise(x, y))), 50, false],
    ['fully transparent', pixels(20, 20, () => [0, 0, 0, 0]), 20, false],
    ['one pixel wide', pixels(1, 50, (_x, y) => [y, y * 2, y * 3, 255]), 1, false],
    ['flat drawing', pixels(50, 40, (x) => (x < 25 ? [255, 255, 255, 255] : [0, 0, 0, 255])), 50, false],
    ['no pixels', new Uint8ClampedArray(0), 10, false],
  ];
  test.each(cases)('%s', (_name, data, width, photo) => expect(looksPhotographic(data, width)).toBe(photo));

  test('a tall picture is sampled at about 128 rows yet judged the same', () => {
    expect(looksPhotographic(pixels(8, 5000, noise), 8)).toBe(true);
  });
});

describe('referenced pictures', () => {
  test('cover, ornaments, portraits, galleries and picture blocks; unreadable contents skipped', () => {
    const block = (name: string) => JSON.stringify({ type: 'doc', content: [{ type: 'bundleImage', attrs: { name, alt: '', placement: 'full' } }] });
    const names = referencedPictures({
      project: { coverImage: 'cover.jpg', printStyle: { customOrnaments: { scene: { file: 's.svg' }, chapter: { file: 'c.svg' }, part: null, other: { file: 'x.svg' } } } },
      entities: [
        { portraitImage: 'p.png', images: ['g1.png', { name: 'g2.png', caption: 'two' }] },
        { images: [{ name: 'first.png', caption: '' }, 'second.png'] },
        {},
      ],
      scenes: [{ content: block('scene.png') }, { content: '{ not json' }, { content: 'plain text' }],
      matter: [{ content: block('') }],
      notes: [{ content: block('note.png') }],
    });
    expect([...names].sort()).toEqual(['c.svg', 'cover.jpg', 'first.png', 'g1.png', 'g2.png', 'note.png', 'p.png', 's.svg', 'scene.png', 'second.png']);
  });

  test('keeps the printed book’s artwork: chapter art, facing pictures and frame corners, the book’s and each chapter’s', () => {
    const names = referencedPictures({
      project: { printStyle: { chapterArt: { file: 'art.png' }, chapterVerso: { file: 'map.jpg' }, chapterFrame: { corner: 'corner.svg' } } },
      chapters: [{ print: { art: { file: 'own.png', placement: 'mark' }, verso: { file: '' } } }, { print: 'damaged' }, {}],
    });
    expect([...names].sort()).toEqual(['art.png', 'corner.svg', 'map.jpg', 'own.png']);
  });
});

describe('size from the header', () => {
  const app0 = [0xff, 0xe0, 0, 16, ...Array.from('JFIF\0', (c) => c.charCodeAt(0)), 1, 1, 0, 0, 1, 0, 1, 0, 0];
  const exif = [0xff, 0xe1, 0, 8, ...Array.from('Exif', (c) => c.charCodeAt(0)), 0, 0];
  const sof = (marker: number) => [0xff, marker, 0, 17, 8, 0x04, 0xb0, 0x07, 0x08, 3, ...new Array(9).fill(0)];
  const jpeg = (...segments: number[][]) => new Uint8Array([0xff, 0xd8, ...segments.flat(), 0xff, 0xda, 0, 2]);
  test.each([
    ['a PNG', solidPng(30, 20), { width: 30, height: 20 }],
    ['a baseline JPEG', jpeg(app0, sof(0xc0)), { width: 1800, height: 1200 }],
    ['a progressive JPEG after fill bytes', jpeg(app0, [0xff], sof(0xc2)), { width: 1800, height: 1200 }],
    ['a JPEG whose Exif may turn it', jpeg(exif, sof(0xc0)), undefined],
    ['a JPEG without a frame header', jpeg(app0), undefined],
    ['a JPEG cut short', jpeg(app0, sof(0xc0)).subarray(0, 26), undefined],
    ['a GIF', new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 10, 0, 10, 0]), undefined],
    ['a PNG of no width', solidPng(0, 0), undefined],
  ])('%s', (_, bytes, size) => {
    expect(headerSize(bytes)).toEqual(size);
  });
});
