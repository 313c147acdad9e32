import { afterEach, describe, expect, it, vi } from 'vitest';
import { narrow } from './narrowingDraw';

/** A 2D context that records how it was asked to draw. */
function recordingContext(drawn: Record<string, unknown>[]) {
  const context: Record<string, unknown> = { imageSmoothingEnabled: false, imageSmoothingQuality: 'low' };
  context.drawImage = (_image: unknown, x: number, y: number, width: number, height: number) =>
    drawn.push({ quality: context.imageSmoothingQuality, smoothing: context.imageSmoothingEnabled, x, y, width, height });
  return context;
}

const blobOf = (type: string) => new Blob([new Uint8Array([1, 2, 3])], { type });

const surfaces = {
  'an off-screen canvas (a worker, or a page that has one)': (drawn: Record<string, unknown>[]) => {
    vi.stubGlobal(
      'OffscreenCanvas',
      class {
        constructor(readonly width: number, readonly height: number) {}
        getContext = () => recordingContext(drawn);
        convertToBlob = async ({ type }: { type: string }) => blobOf(type);
      },
    );
  },
  "a canvas element of the page": (drawn: Record<string, unknown>[]) => {
    vi.stubGlobal('OffscreenCanvas', undefined);
    vi.stubGlobal('document', {
      createElement: () => ({ getContext: () => recordingContext(drawn), toBlob: (done: (b: Blob) => void, type: string) => done(blobOf(type)) }),
    });
  },
};

afterEach(() => vi.unstubAllGlobals());

describe('narrowing draws the same way wherever it runs', () => {
  it.each(Object.entries(surfaces))('on %s: smoothed at high quality, to the width asked, in the type it came as', async (_, install) => {
    const drawn: Record<string, unknown>[] = [];
    install(drawn);
    vi.stubGlobal('createImageBitmap', async () => ({ width: 2000, height: 1000, close: () => {} }));
    const out = await narrow({ bytes: new Uint8Array([9]), mime: 'image/jpeg', maxWidth: 500, quality: 0.9 });
    expect(out).toEqual(new Uint8Array([1, 2, 3]));
    expect(drawn).toEqual([{ quality: 'high', smoothing: true, x: 0, y: 0, width: 500, height: 250 }]);
    expect(await narrow({ bytes: new Uint8Array([9]), mime: 'image/png', maxWidth: 2000, quality: 0.9 })).toBe('kept');
  });
});
