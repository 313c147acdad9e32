// The project's print style as the interface keeps it: every setting of the printed book, completed
// with its defaults when a project is loaded, and sent to the typesetter whole.
import { defaultBookStyle, overlayRecord, readLook, type LookRecord, type ReadRule } from '../ebook/style';
import pageTable from '../../../resources/print/page-sizes.json';
import { isRecord } from '../db/values';

export interface Margins {
  inside: number;
  outside: number;
  top: number;
  bottom: number;
}

export interface PageSetup {
  trimId: string;
  margins: Margins;
  bleed: boolean;
  autoGutter: boolean;
}

export interface CustomOrnament {
  file: string;
  widthEm: number;
}

export type OrnamentPlace = 'scene' | 'chapter' | 'part';
export type CustomOrnaments = Record<OrnamentPlace, CustomOrnament>;

export interface ChapterArt {
  file: string;
  placement: string;
}

export interface ChapterVerso {
  file: string;
  placement: string;
  when: string;
}

export interface ChapterFrame {
  style: string;
  weight: number;
  corner: string;
}

/** The typographic look: the ebook look's record, read by the print rule below. */
export type PrintLook = LookRecord;

export interface PrintStyle {
  page: PageSetup;
  bodyPt: number;
  leading: number;
  justified: boolean;
  hyphenate: boolean;
  indentEm: number;
  runningHead: string;
  folio: string;
  dropFolio: boolean;
  chaptersRecto: boolean;
  chapterSink: number;
  fillPages: boolean;
  contents: boolean;
  contentsEntry: string;
  chapterOrnamentScale: number;
  sceneOrnamentScale: number;
  partOrnamentScale: number;
  customOrnaments: CustomOrnaments;
  chapterArt: ChapterArt;
  chapterVerso: ChapterVerso;
  chapterFrame: ChapterFrame;
  look: PrintLook;
}

export interface TrimSize {
  id: string;
  label: string;
  width: number;
  height: number;
}

/** The typesetter compiles the same table in, so the setup and the engine agree on every trim. */
export const trimSizes: readonly TrimSize[] = pageTable.trims;

/** A trim id that no trim has counts as 6 × 9 for every computation here (the engine refuses it). */
export function trimSize(id: string): TrimSize {
  return trimSizes.find((t) => t.id === id) ?? trimSizes[3];
}

export const chapterArtPlacements = ['none', 'mark', 'banner', 'bannerBleed', 'fullPage'] as const;
export const chapterFrameStyles = [
  'none',
  'frame',
  'frameDouble',
  'frameDotted',
  'cornersStepped',
  'cornersBracket',
  'cornersWedge',
  'headBox',
  'headDouble',
  'headRules',
  'headDotted',
  'headCorners',
] as const;
export const contentsEntries = ['heading', 'both', 'subheading'] as const;
const legacyFrameStyles: Record<string, string> = {
  frameCorners: 'cornersStepped',
  ruleAbove: 'headRules',
  rules: 'headRules',
  topBand: 'headRules',
};
const ornamentDefaultWidth: Record<OrnamentPlace, number> = { scene: 2, chapter: 3, part: 4 };

/** The ebook's classic look, which the printed book starts from; a fresh copy each call. */
export const classicLook = (): PrintLook => defaultBookStyle();

export function defaultPageSetup(): PageSetup {
  return { trimId: '6x9', margins: { inside: 0.75, outside: 0.5, top: 0.75, bottom: 0.6 }, bleed: false, autoGutter: true };
}

export function defaultPrintStyle(look: PrintLook = classicLook()): PrintStyle {
  return {
    page: defaultPageSetup(),
    bodyPt: 11,
    leading: 1.4,
    justified: true,
    hyphenate: true,
    indentEm: 1.2,
    runningHead: 'author-title',
    folio: 'bottom-center',
    dropFolio: true,
    chaptersRecto: true,
    chapterSink: 22,
    fillPages: false,
    contents: false,
    contentsEntry: 'both',
    chapterOrnamentScale: 1,
    sceneOrnamentScale: 1,
    partOrnamentScale: 1,
    customOrnaments: {
      scene: { file: '', widthEm: ornamentDefaultWidth.scene },
      chapter: { file: '', widthEm: ornamentDefaultWidth.chapter },
      part: { file: '', widthEm: ornamentDefaultWidth.part },
    },
    chapterArt: { file: '', placement: 'none' },
    chapterVerso: { file: '', placement: 'none', when: 'existing' },
    chapterFrame: { style: 'none', weight: 0.6, corner: '' },
    look,
  };
}

const present = (v: unknown) => v !== undefined && v !== null;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/**
 * The print look's rule, as print styles have always been read: any text (the typesetter gives a word
 * it does not know its fallback) and any whole number of initial lines (it reads fewer than two as
 * two), and only the fields the typesetter knows, since the record is sent to it whole.
 */
const printLookRule: ReadRule = { keepUnknown: false, limits: { dropCapLines: { wholeFrom: 0 } } };
/** The print style's other records: each field of its default's kind, and no others. */
const printRecordRule: ReadRule = { keepUnknown: false, limits: {} };

/**
 * Completes a stored print style. A project without a look of its own prints in the look of its
 * ebook; keys of older versions (`ornamentScale`, "bottom-centre", legacy frame names) are read and
 * not carried on.
 */
export function normalisePrintStyle(stored: unknown, bookStyle?: unknown): PrintStyle {
  const look = readLook(isRecord(stored) && present(stored.look) ? stored.look : bookStyle, printLookRule);
  const d = defaultPrintStyle(look);
  if (!isRecord(stored)) return d;
  // A stored value of another type than its default would make the engine refuse the whole book.
  const sameType = (value: unknown, fallback: unknown) => (typeof fallback === 'number' ? finite(value) : typeof value === typeof fallback);
  const kept = <K extends keyof PrintStyle>(key: K): PrintStyle[K] => (sameType(stored[key], d[key]) ? (stored[key] as PrintStyle[K]) : d[key]);

  const page = isRecord(stored.page) ? stored.page : {};
  const margins = isRecord(page.margins) ? page.margins : {};
  const m = d.page.margins;
  const margin = (key: keyof Margins) => (finite(margins[key]) ? margins[key] : m[key]);

  const legacyScale = finite(stored.ornamentScale) ? stored.ornamentScale : 1;
  const scale = (key: 'chapterOrnamentScale' | 'sceneOrnamentScale' | 'partOrnamentScale') => {
    const v = stored[key];
    return finite(v) ? v : legacyScale;
  };

  const ornaments = isRecord(stored.customOrnaments) ? stored.customOrnaments : {};
  const ornament = (place: OrnamentPlace): CustomOrnament => {
    const entry = ornaments[place];
    if (!present(entry)) return { ...d.customOrnaments[place] };
    const e = isRecord(entry) ? entry : {};
    return {
      file: typeof e.file === 'string' ? e.file : '',
      widthEm: finite(e.widthEm) ? e.widthEm : ornamentDefaultWidth[place],
    };
  };

  const art = isRecord(stored.chapterArt) ? stored.chapterArt : {};
  const frame = isRecord(stored.chapterFrame) ? stored.chapterFrame : {};
  const frameStyle = typeof frame.style === 'string' ? (legacyFrameStyles[frame.style] ?? frame.style) : '';
  const weight = frame.weight;
  const folio = kept('folio');

  return {
    page: {
      trimId: typeof page.trimId === 'string' ? page.trimId : d.page.trimId,
      margins: { inside: margin('inside'), outside: margin('outside'), top: margin('top'), bottom: margin('bottom') },
      bleed: typeof page.bleed === 'boolean' ? page.bleed : d.page.bleed,
      autoGutter: typeof page.autoGutter === 'boolean' ? page.autoGutter : d.page.autoGutter,
    },
    bodyPt: kept('bodyPt'),
    leading: kept('leading'),
    justified: kept('justified'),
    hyphenate: kept('hyphenate'),
    indentEm: kept('indentEm'),
    runningHead: kept('runningHead'),
    folio: folio === 'bottom-centre' ? 'bottom-center' : folio,
    dropFolio: kept('dropFolio'),
    chaptersRecto: kept('chaptersRecto'),
    chapterSink: kept('chapterSink'),
    fillPages: stored.fillPages === true,
    contents: stored.contents === true,
    contentsEntry: (contentsEntries as readonly unknown[]).includes(stored.contentsEntry) ? (stored.contentsEntry as string) : 'both',
    chapterOrnamentScale: scale('chapterOrnamentScale'),
    sceneOrnamentScale: scale('sceneOrnamentScale'),
    partOrnamentScale: scale('partOrnamentScale'),
    customOrnaments: { scene: ornament('scene'), chapter: ornament('chapter'), part: ornament('part') },
    chapterArt: {
      file: typeof art.file === 'string' ? art.file : '',
      placement: (chapterArtPlacements as readonly unknown[]).includes(art.placement) ? (art.placement as string) : 'none',
    },
    chapterVerso: overlayRecord(d.chapterVerso, stored.chapterVerso, printRecordRule),
    chapterFrame: {
      style: (chapterFrameStyles as readonly string[]).includes(frameStyle) ? frameStyle : 'none',
      weight: finite(weight) && weight > 0 && weight <= 4 ? weight : 0.6,
      corner: typeof frame.corner === 'string' ? frame.corner : '',
    },
    look,
  };
}

/** A new style with the page setup's fields replaced; every edit builds a new record. */
export function withPage(style: PrintStyle, patch: Partial<PageSetup>): PrintStyle {
  return { ...style, page: { ...style.page, ...patch } };
}

export function withMargins(style: PrintStyle, patch: Partial<Margins>): PrintStyle {
  return withPage(style, { margins: { ...style.page.margins, ...patch } });
}
