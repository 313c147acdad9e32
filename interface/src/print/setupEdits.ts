// The print setup's edits: each builds a new style (or a chapter's new overrides) from the current
// one with one field changed, and the readings the panel shows beside its controls.
import { chapterOverrides } from '../compile/compileBook';
import type { ChapterOverrides } from '../db/types';
import { artForcesBleed, type PictureReading, type PrintBox } from './geometry';
import { findTheme, printThemeLook } from './looks';
import type { ChapterArt, ChapterVerso, CustomOrnament, OrnamentPlace, PrintLook, PrintStyle } from './style';

type LookSection = 'body' | 'chapter' | 'part' | 'titlePage' | 'sceneBreak';

/** A hand-made change to the look leaves every theme behind. */
export function withLook<K extends LookSection>(style: PrintStyle, section: K, patch: Partial<PrintLook[K]>): PrintStyle {
  return { ...style, look: { ...style.look, themeId: 'custom', [section]: { ...style.look[section], ...patch } } };
}

export function withTheme(style: PrintStyle, themeId: string): PrintStyle {
  const theme = findTheme(themeId);
  return theme ? { ...style, look: printThemeLook(theme) } : style;
}

/** Art that runs off the paper needs the oversized sheet; choosing anything else leaves bleed alone. */
export function withChapterArt(style: PrintStyle, patch: Partial<ChapterArt>): PrintStyle {
  const chapterArt = { ...style.chapterArt, ...patch };
  const page = artForcesBleed(chapterArt.placement) ? { ...style.page, bleed: true } : style.page;
  return { ...style, chapterArt, page };
}

export function withChapterVerso(style: PrintStyle, patch: Partial<ChapterVerso>): PrintStyle {
  return { ...style, chapterVerso: { ...style.chapterVerso, ...patch } };
}

export function withCustomOrnament(style: PrintStyle, place: OrnamentPlace, patch: Partial<CustomOrnament>): PrintStyle {
  return { ...style, customOrnaments: { ...style.customOrnaments, [place]: { ...style.customOrnaments[place], ...patch } } };
}

export type OverrideKey = keyof ChapterOverrides;
const overrideKeys: OverrideKey[] = ['art', 'verso', 'ornament', 'sceneOrnament', 'dropCap', 'dropCapLines'];

/** The chapter's overrides with one key set, or removed for none; none at all once no key is left. */
export function withOverride<K extends OverrideKey>(current: ChapterOverrides | undefined, key: K, value: ChapterOverrides[K] | undefined): ChapterOverrides | undefined {
  const next: ChapterOverrides = { ...current };
  if (value === undefined) delete next[key];
  else next[key] = value;
  return overrideKeys.some((k) => next[k] !== undefined) ? next : undefined;
}

/** A stored `print` record as the panel edits it: keys of another shape (older rows) are left behind. */
export const cleanOverrides = chapterOverrides;

export const hasOverrides = (o: ChapterOverrides | undefined) => !!o && overrideKeys.some((k) => o[k] !== undefined);

/** A placement chosen for one chapter starts from a copy of the book's own record, file included. */
export const artOverride = (style: PrintStyle, placement: string): ChapterArt => ({ ...style.chapterArt, placement });
export const versoOverride = (style: PrintStyle, placement: string): ChapterVerso => ({ ...style.chapterVerso, placement });

/** Every picture the print settings name: the book's and each chapter's. */
export function printPictureNames(style: PrintStyle, chapters: readonly { print?: ChapterOverrides }[]): Set<string> {
  const names = new Set<string>();
  const add = (n: unknown) => typeof n === 'string' && n !== '' && names.add(n);
  for (const place of ['scene', 'chapter', 'part'] as const) add(style.customOrnaments[place].file);
  add(style.chapterArt.file);
  add(style.chapterVerso.file);
  add(style.chapterFrame.corner);
  for (const c of chapters) {
    const o = c.print as Record<string, unknown> | undefined;
    if (!o || typeof o !== 'object') continue;
    add((o.art as { file?: unknown } | undefined)?.file);
    add((o.verso as { file?: unknown } | undefined)?.file);
  }
  return names;
}

// ---- readings -----------------------------------------------------------------------------------

const grouped = (n: number) => n.toLocaleString();

/** A slider's value as shown beside its label. */
export function sliderValue(value: number, unit: string): string {
  if (unit === '″') return `${value.toFixed(3)}${unit}`;
  if (unit === '×') return `${value.toFixed(2)}${unit}`;
  return `${Number.isInteger(value) ? String(value) : value.toFixed(2)}${unit}`;
}

export const printsAt = (b: PrintBox) =>
  `Prints at ${b.widthIn.toFixed(2)} × ${b.heightIn.toFixed(2)} in · needs ${grouped(b.widthPx)} × ${grouped(b.heightPx)} px`;

export type ReadingLine = { kind: 'plain' | 'good' | 'low'; text: string } | { kind: 'poor'; ppi: string; rest: string };

export function readingLine(r: PictureReading): ReadingLine {
  if (r.kind === 'vector') return { kind: 'good', text: 'Vector — sharp at any size' };
  if (r.grade === 'good') return { kind: 'good', text: 'Above 300 ppi — good for print' };
  const advice = `re-export at ${grouped(r.neededPx)} px ${r.axis === 'height' ? 'tall' : 'wide'} for 300 ppi`;
  if (r.grade === 'low') return { kind: 'low', text: `${r.ppi} ppi — ${advice}` };
  return { kind: 'poor', ppi: `${r.ppi} ppi.`, rest: ` This will print soft — ${advice}.` };
}

export const versoLabels: Record<string, string> = { none: 'None', fillPage: 'Fills the page (bleeds)', inMargins: 'Within the margins' };
export const artLabels: Record<string, string> = { none: 'None', mark: 'Small mark', banner: 'Banner', bannerBleed: 'Banner (bleeds)', fullPage: 'Full page (bleeds)' };
export const dropCapLabel = (v: string) => (v === 'none' ? 'None' : v === 'raised' ? 'Raised' : 'Sunken');
export const sameAsBook = (label: string) => `Same as the book (${label})`;
