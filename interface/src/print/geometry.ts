// Print geometry the interface shows before anything is typeset: the page estimate, the gutter it
// needs, the margins after the running head and folio claim their room, the text width, and the size
// and resolution of pictures and art. Lengths are inches unless points are said.
import pageTable from '../../../resources/print/page-sizes.json';
import { trimSize, type Margins, type PageSetup, type PrintStyle } from './style';

/** Pixels per inch that print is judged against. */
export const PRINT_PPI = 300;
/** A staged picture keeps this much more than print needs, for the press's own resampling. */
export const STAGE_HEADROOM = 1.2;
/** Bleed adds this at the outside edge, and at the top and at the bottom. */
export const BLEED = 0.125;
/** Pictures are staged at the width they need at this page count, where the text block is widest. */
export const STAGING_PAGES = 24;

export type Edge = keyof Margins;
export interface MarginProblem {
  edge: Edge;
  is: number;
  needs: number;
}

export interface PrintBox {
  widthIn: number;
  heightIn: number;
  widthPx: number;
  heightPx: number;
  crops: boolean;
}

export type PictureGrade = 'good' | 'low' | 'poor';
export type PictureReading =
  | { kind: 'vector' }
  | { kind: 'raster'; ppi: number; grade: PictureGrade; neededPx: number; axis: 'width' | 'height' };

interface GutterBand {
  upToPages?: number;
  safe: number;
  gutter: number;
}

/** The band of the engine's own table for a page count; the last band has no upper bound. */
function gutterBand(pages: number): GutterBand {
  const bands: readonly GutterBand[] = pageTable.gutterBands;
  return bands.find((b) => b.upToPages === undefined || pages <= b.upToPages) ?? bands[bands.length - 1];
}

/** The printer's narrowest gutter for a page count. */
export const minimumGutter = (pages: number): number => gutterBand(pages).safe;

/** The inside margin the automatic gutter gives a book of this many pages, as the engine sets it. */
export const autoGutter = (pages: number): number => gutterBand(pages).gutter;

export const safeEdge = (page: PageSetup) => (page.bleed ? 0.375 : 0.25);

/** How far in from the page box's outside, top and bottom edges the safe area begins. */
const safeReach = (page: PageSetup) => (page.bleed ? BLEED : 0) + safeEdge(page);

/** A frame around the text block keeps this much room between its lines and the trim. */
const FRAME_MINIMUM = 0.43;
/** The least room a frame takes between the safe area and the text, as a thin one does. */
const FRAME_ROOM = FRAME_MINIMUM - 0.25;

/**
 * Two strokes side by side keep at least one weight of white between them: the second line of a double
 * rule and a corner's inner Ls stand further in as the weight grows, as the engine draws them.
 */
const doubleStep = (w: number) => Math.max(4.5, (2.2 / 2 + 1 + 0.5) * w);
const innerInset = (w: number) => Math.max(4, (1 + 1 + 0.5) * w);
const thirdInset = (w: number) => Math.max(7.5, innerInset(w) + 2 * w);

/** What a frame around the text block draws inside its lines, in points, beyond its stroke. */
const frameInnerReach: Record<string, (weight: number) => number> = {
  frame: (w) => w / 2,
  frameDouble: (w) => doubleStep(w) + w / 2,
  frameDotted: (w) => 1.3 * w,
  cornersBracket: (w) => Math.max(w, innerInset(w) + w / 2),
  cornersStepped: (w) => thirdInset(w) + w / 2,
};

/**
 * How far, in inches, a side of the text block stands in from the safe area for a frame around the
 * text block to draw there and keep half a body size clear of the text, as the engine works it out.
 */
export function frameSideRoom(frame: { style: string; weight: number }, bodyPt: number): number {
  const k = frame.style;
  if (!k.startsWith('frame') && !k.startsWith('corners')) return 0;
  const w = Number.isFinite(frame.weight) ? Math.max(frame.weight, 0) : 0;
  const clear = 0.5 * (Number.isFinite(bodyPt) ? Math.max(bodyPt, 0) : 0);
  // A wedge's strips are never thinner than a point, and the first is centred on the box's line, so
  // it reaches at least half a point.
  const stroke = k === 'frameDouble' ? 2.2 * w : k === 'frameDotted' ? 1.3 * w : k === 'cornersWedge' ? Math.max(w, 0.5) : w;
  // A wedge's slope comes nearer the text the closer the text stands; this gap just keeps it clear.
  if (k === 'cornersWedge') return (stroke + clear + (20.8 + Math.max(w, 1) / 2) / 2) / 72;
  return (stroke + clear + (frameInnerReach[k]?.(w) ?? 0)) / 72;
}

/**
 * What besides the page setup moves the margins, as the engine reads it: the running head and folio
 * claim their room only when they are not "none", and a frame around the text block has a minimum.
 * A bare body size stands for the defaults, both on and no frame.
 */
export interface PageFurniture {
  bodyPt: number;
  runningHead: string;
  folio: string;
  chapterFrame: { style: string; weight: number };
}

const furnitureOf = (f: PageFurniture | number): PageFurniture =>
  typeof f === 'number'
    ? { bodyPt: f, runningHead: 'author-title', folio: 'bottom-center', chapterFrame: { style: 'none', weight: 0.6 } }
    : f;

/** Room the running head (top) and the folio (bottom) need from the sheet's edge. */
export function headFootClearance(page: PageSetup, bodyPt: number): { top: number; bottom: number } {
  const e = safeReach(page);
  return { top: e + (1.5 * bodyPt + 1.05 * 0.9 * bodyPt) / 72, bottom: e + (1.87 * 0.9 * bodyPt) / 72 };
}

/** The margins the engine raises the set ones to, before the automatic gutter. */
function raisedEdges(page: PageSetup, furniture?: PageFurniture | number): Margins {
  // With bleed, nothing stands nearer the trim than the safe edge.
  const reach = page.bleed ? safeReach(page) : 0;
  const raised = { inside: 0, outside: reach, top: reach, bottom: reach };
  if (furniture === undefined) return raised;
  const f = furnitureOf(furniture);
  const c = headFootClearance(page, f.bodyPt);
  // A folio at the head stands on the running head's line.
  if (f.runningHead !== 'none' || f.folio === 'top-outside') raised.top = Math.max(raised.top, c.top);
  if (f.folio !== 'none') raised.bottom = Math.max(raised.bottom, c.bottom);
  const frame = f.chapterFrame.style;
  if (frame.startsWith('frame') || frame.startsWith('corners')) {
    const minimum = FRAME_MINIMUM + (page.bleed ? 0.25 : 0);
    raised.top = Math.max(raised.top, minimum);
    raised.bottom = Math.max(raised.bottom, minimum);
    // The sides hold the frame's lines between the safe area and the text; the spine's safe area
    // starts at the sheet's edge, the outer one past the bleed.
    const room = Math.max(FRAME_ROOM, frameSideRoom(f.chapterFrame, f.bodyPt));
    raised.inside = safeEdge(page) + room;
    raised.outside = Math.max(raised.outside, minimum, safeReach(page) + room);
  }
  return raised;
}

/** The margins the engine sets the book with: the set ones, raised as it raises them. */
export function effectiveMargins(page: PageSetup, pages: number, furniture?: PageFurniture | number): Margins {
  const m = { ...page.margins };
  const raised = raisedEdges(page, furniture);
  m.outside = Math.max(m.outside, raised.outside);
  m.top = Math.max(m.top, raised.top);
  m.bottom = Math.max(m.bottom, raised.bottom);
  if (page.autoGutter) m.inside = Math.max(m.inside, autoGutter(pages));
  m.inside = Math.max(m.inside, raised.inside);
  return m;
}

export function marginProblems(page: PageSetup, pages: number, furniture?: PageFurniture | number): MarginProblem[] {
  const m = page.margins;
  const edge = safeReach(page);
  const raised = raisedEdges(page, furniture);
  const needs: Record<Edge, number> = {
    inside: Math.max(minimumGutter(pages), raised.inside),
    outside: Math.max(edge, raised.outside),
    top: Math.max(edge, raised.top),
    bottom: Math.max(edge, raised.bottom),
  };
  return (['inside', 'outside', 'top', 'bottom'] as const).filter((e) => m[e] < needs[e]).map((e) => ({ edge: e, is: m[e], needs: needs[e] }));
}

export function textWidthInches(page: PageSetup, pages: number, furniture?: PageFurniture | number): number {
  const m = effectiveMargins(page, pages, furniture);
  return trimSize(page.trimId).width + (page.bleed ? BLEED : 0) - m.inside - m.outside;
}

/** Two rounds of arithmetic: the page count decides the gutter, which decides the page count. */
export function estimatePageCount(
  words: number,
  page: PageSetup = defaultSetup,
  bodyPt = 11,
  leading = 1.4,
  furniture: PageFurniture | number = bodyPt,
): number {
  const trim = trimSize(page.trimId);
  let n = Math.max(24, Math.round(words / 380));
  for (let round = 0; round < 2; round++) {
    const m = effectiveMargins(page, n, furniture);
    const height = (trim.height + (page.bleed ? 2 * BLEED : 0) - m.top - m.bottom) * 72;
    const width = textWidthInches(page, n, furniture) * 72;
    const lines = Math.max(1, Math.floor(height / (bodyPt * leading)));
    // An average character is 0.45 em wide, six characters make a word, and pages are nine tenths full.
    const wordsPerPage = lines * (width / (bodyPt * 0.45) / 6) * 0.9;
    n = Math.max(24, Math.round(words / wordsPerPage));
  }
  return n;
}
const defaultSetup: PageSetup = { trimId: '6x9', margins: { inside: 0.75, outside: 0.5, top: 0.75, bottom: 0.6 }, bleed: false, autoGutter: true };

function box(widthIn: number, heightIn: number, crops: boolean): PrintBox {
  return { widthIn, heightIn, widthPx: Math.ceil(widthIn * PRINT_PPI), heightPx: Math.ceil(heightIn * PRINT_PPI), crops };
}

/** What a chapter opener's art needs at its placement. */
export function artBox(placement: string, page: PageSetup, pages: number, furniture?: PageFurniture | number): PrintBox | undefined {
  const trim = trimSize(page.trimId);
  const text = textWidthInches(page, pages, furniture);
  switch (placement) {
    case 'fullPage':
      return box(trim.width + BLEED, trim.height + 2 * BLEED, true);
    case 'bannerBleed':
      return box(trim.width + BLEED, 2.625, true);
    case 'banner':
      return box(text, 2.5, false);
    case 'mark':
      return box(0.4 * text, (0.4 * text) / 4, false);
    default:
      return undefined;
  }
}

/** What the picture facing a chapter opener needs at its placement. */
export function versoBox(placement: string, page: PageSetup, pages: number, furniture: PageFurniture | number): PrintBox | undefined {
  const trim = trimSize(page.trimId);
  if (placement === 'fillPage') return box(trim.width + BLEED, trim.height + 2 * BLEED, true);
  if (placement !== 'inMargins') return undefined;
  const m = effectiveMargins(page, pages, furniture);
  const width = trim.width + (page.bleed ? BLEED : 0) - m.inside - m.outside;
  const height = trim.height + (page.bleed ? 2 * BLEED : 0) - m.top - m.bottom;
  return box(width, height, false);
}

export const artForcesBleed = (placement: string) => placement === 'bannerBleed' || placement === 'fullPage';

const isVectorName = (name: string) => name.toLowerCase().endsWith('.svg');

export function gradePicture(name: string, width: number, height: number, b: PrintBox): PictureReading {
  if (isVectorName(name)) return { kind: 'vector' };
  const r = b.widthIn > 0 ? width / b.widthIn : 0;
  const h = b.crops && height > 0 && b.heightIn > 0 ? height / b.heightIn : Infinity;
  const heightLimits = h < r - 0.5;
  const ppi = Math.round(heightLimits ? h : r);
  const grade: PictureGrade = ppi >= 300 ? 'good' : ppi >= 200 ? 'low' : 'poor';
  return heightLimits
    ? { kind: 'raster', ppi, grade, neededPx: b.heightPx, axis: 'height' }
    : { kind: 'raster', ppi, grade, neededPx: b.widthPx, axis: 'width' };
}

/** Share of the text width that a picture block takes at each placement (`page` takes the trim). */
export const placementShare: Record<string, number> = { small: 0.3, half: 0.5, full: 1, wrapLeft: 0.35, wrapRight: 0.35 };

export function pictureWidthInches(placement: string, page: PageSetup, pages: number, furniture?: PageFurniture | number): number {
  if (placement === 'page') return trimSize(page.trimId).width;
  return textWidthInches(page, pages, furniture) * (placementShare[placement] ?? 1);
}

export const pictureWidthPixels = (placement: string, page: PageSetup, pages: number, furniture?: PageFurniture | number) =>
  Math.ceil(pictureWidthInches(placement, page, pages, furniture) * PRINT_PPI);

interface PictureBlockLike {
  type: string;
  name?: unknown;
  placement?: unknown;
}

/** For each picture of the blocks, the widest it needs to be staged, over all its uses. */
export function pictureLimits(blocks: readonly PictureBlockLike[], page: PageSetup, pages: number): Map<string, number> {
  const limits = new Map<string, number>();
  for (const b of blocks) {
    if (b.type !== 'image' || typeof b.name !== 'string' || !b.name || typeof b.placement !== 'string' || !b.placement) continue;
    const px = Math.ceil(pictureWidthPixels(b.placement, page, pages) * STAGE_HEADROOM);
    limits.set(b.name, Math.max(limits.get(b.name) ?? 0, px));
  }
  return limits;
}

/** `widthEm` for newly chosen ornament artwork: a wide band gets room, anything else its place's default. */
export function ornamentWidthFor(aspect: number | undefined, which: 'scene' | 'chapter' | 'part'): number {
  const fallback = { scene: 2, chapter: 3, part: 4 }[which];
  if (aspect === undefined || !Number.isFinite(aspect) || aspect <= 0) return fallback;
  return aspect >= 4 ? 8 : fallback;
}

/** The page count the header and guides use: the full book's when known, else the estimate. */
export function estimateFor(style: PrintStyle, words: number): number {
  return estimatePageCount(words, style.page, style.bodyPt, style.leading, style);
}
