import 'fake-indexeddb/auto';
import { describe, expect, it } from 'vitest';
import { pictureResolutionNote } from './resolution';

type Measure = () => Promise<{ width: number; height: number } | undefined>;
const sized = (width: number): Measure => async () => ({ width, height: 100 });
const unknown: Measure = async () => undefined;

describe('pictureResolutionNote', () => {
  it.each([
    ['a.png', 'full', sized(1500), { text: 'Above 300 ppi — good for print', grade: 'good' }],
    ['a.png', 'full', sized(1000), { text: '211 ppi — re-export at 1,425 px wide', grade: 'low' }],
    ['a.jpg', 'page', sized(600), { text: '100 ppi — re-export at 1,800 px wide', grade: 'poor' }],
    ['a.svg', 'half', sized(1), { text: 'Vector — sharp at any size', grade: 'vector' }],
    ['a.png', 'full', unknown, undefined],
  ] as [string, string, Measure, unknown][])('%s at %s', async (name, placement, measure, note) => {
    expect(await pictureResolutionNote('p', null, 1000, undefined, name, placement, measure)).toEqual(note);
  });

  it('says nothing without a project or a picture', async () => {
    expect(await pictureResolutionNote(null, null, 0, undefined, 'a.png', 'full', sized(10))).toBeUndefined();
    expect(await pictureResolutionNote('p', null, 0, undefined, '', 'full', sized(10))).toBeUndefined();
  });
});
