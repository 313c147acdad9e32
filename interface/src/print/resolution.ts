// The resolution note under a picture in the scene editor: how sharp it prints at its placement.
import { pictureSize } from '../pictures/store';
import { getApp, manuscriptWords } from '../store';
import { estimatePageCount, gradePicture, pictureWidthInches, pictureWidthPixels } from './geometry';
import { normalisePrintStyle } from './style';

export interface ResolutionNote {
  text: string;
  grade: 'good' | 'low' | 'poor' | 'vector';
}

export async function pictureResolutionNote(
  projectId: string | null,
  folder: string | null,
  words: number,
  storedStyle: unknown,
  name: string,
  placement: string,
  measure: typeof pictureSize = pictureSize,
): Promise<ResolutionNote | undefined> {
  if (!projectId || !name) return undefined;
  const style = normalisePrintStyle(storedStyle);
  const pages = estimatePageCount(words, style.page, style.bodyPt, style.leading, style);
  const widthIn = pictureWidthInches(placement, style.page, pages, style);
  const box = { widthIn, heightIn: 0, widthPx: pictureWidthPixels(placement, style.page, pages, style), heightPx: 0, crops: false };
  if (name.toLowerCase().endsWith('.svg')) return { text: 'Vector — sharp at any size', grade: 'vector' };
  const size = await measure(projectId, folder, name);
  if (!size) return undefined;
  const reading = gradePicture(name, size.width, 0, box);
  if (reading.kind === 'vector') return { text: 'Vector — sharp at any size', grade: 'vector' };
  if (reading.grade === 'good') return { text: 'Above 300 ppi — good for print', grade: 'good' };
  return { text: `${reading.ppi} ppi — re-export at ${reading.neededPx.toLocaleString()} px wide`, grade: reading.grade };
}

/** The scene editor's hook: the open project's verdict for a picture at a placement. */
export async function describePictureForPrint(name: string, placement: string): Promise<ResolutionNote | null> {
  const s = getApp();
  return (await pictureResolutionNote(s.currentProjectId, s.filePath, manuscriptWords(s.manuscript), s.printStyle, name, placement)) ?? null;
}
