// The ebook look: fonts, ornaments, themes and the stored style record. The themes also name a print
// ornament, because the look seeds the printed book's look too.
import { isRecord } from '../db/values';

export type BookFontId = 'garamond' | 'baskerville' | 'crimson' | 'literata' | 'inter' | 'cinzel' | 'chakra' | 'oswald';
export type TextCase = 'title' | 'upper' | 'smallcaps';
export type DropCap = 'none' | 'sunken' | 'raised';

/** The look's words and line count, whose values the ebook and the print look read differently. */
interface LookWords {
  case: string;
  align: string;
  ornamentPosition: string;
  dropCap: string;
  dropCapLines: number;
}

/** The look's one record; the ebook and the print look differ only in which values their words take. */
interface Look<W extends LookWords> {
  /** A theme id, or `custom` once any setting has been changed by hand. */
  themeId: string;
  /** Curl quotes and apostrophes and join ellipses in the output. */
  smartPunctuation: boolean;
  body: { fontId: string; sizeEm: number; lineHeight: number; justified: boolean; indentEm: number };
  chapter: {
    fontId: string;
    sizeEm: number;
    case: W['case'];
    align: W['align'];
    spaceAbovePct: number;
    ornament: string;
    ornamentPosition: W['ornamentPosition'];
    /** Read by the print look only. */
    openerGapEm: number;
    dropCap: W['dropCap'];
    dropCapLines: W['dropCapLines'];
    dropCapFontId: string;
  };
  /** `gapEm` is read by the print look only. */
  sceneBreak: { ornament: string; gapEm: number };
  part: { fontId: string; sizeEm: number; case: W['case']; spaceAbovePct: number; ornament: string };
  titlePage: { fontId: string; titleSizeEm: number; case: W['case']; spaceAbovePct: number };
  /** Always empty in the ebook look. */
  print: Record<string, never>;
}

export type BookStyle = Look<{
  case: TextCase;
  align: 'left' | 'center';
  ornamentPosition: 'above' | 'below';
  dropCap: DropCap;
  dropCapLines: 2 | 3 | 4;
}>;

/** A look as stored records are read into it: each word any text, the line count any number. */
export type LookRecord = Look<LookWords>;

export interface BookFont {
  id: BookFontId;
  label: string;
  slug: string;
  stack: string;
  serif: boolean;
  display: boolean;
}

export const bookFonts: BookFont[] = [
  { id: 'garamond', label: 'EB Garamond', slug: 'eb-garamond', stack: '"EB Garamond", Garamond, Georgia, serif', serif: true, display: false },
  { id: 'baskerville', label: 'Libre Baskerville', slug: 'libre-baskerville', stack: '"Libre Baskerville", Baskerville, Georgia, serif', serif: true, display: false },
  { id: 'crimson', label: 'Crimson Pro', slug: 'crimson-pro', stack: '"Crimson Pro", Georgia, serif', serif: true, display: false },
  { id: 'literata', label: 'Literata', slug: 'literata', stack: 'Literata, Georgia, serif', serif: true, display: false },
  { id: 'inter', label: 'Inter', slug: 'inter', stack: 'Inter, system-ui, sans-serif', serif: false, display: false },
  { id: 'cinzel', label: 'Cinzel', slug: 'cinzel', stack: '"Cinzel", Trajan, Georgia, serif', serif: true, display: true },
  { id: 'chakra', label: 'Chakra Petch', slug: 'chakra-petch', stack: '"Chakra Petch", "Segoe UI", sans-serif', serif: false, display: true },
  { id: 'oswald', label: 'Oswald', slug: 'oswald', stack: '"Oswald", "Arial Narrow", sans-serif', serif: false, display: true },
];

/** A font id that is not in the table stands for the first font. */
export const bookFont = (id: string): BookFont => bookFonts.find((f) => f.id === id) ?? bookFonts[0]!;

export interface FontFace {
  font: BookFont;
  weight: 400 | 700;
  style: 'normal' | 'italic';
  file: string;
}

/** Text fonts have four faces; display fonts only the two upright ones. */
export function fontFaces(font: BookFont): FontFace[] {
  const styles = font.display ? (['normal'] as const) : (['normal', 'italic'] as const);
  const out: FontFace[] = [];
  for (const weight of [400, 700] as const) {
    for (const style of styles) out.push({ font, weight, style, file: `${font.slug}-${weight}-${style}.woff2` });
  }
  return out;
}

/** Every face the interface carries under /fonts/. */
export const allFontFaces = (): FontFace[] => bookFonts.flatMap(fontFaces);

/** The fonts a style uses, without repeats: body, chapter, part, title page, then the drop cap. */
export function themeFonts(style: BookStyle): BookFont[] {
  const ids = [style.body.fontId, style.chapter.fontId, style.part.fontId, style.titlePage.fontId];
  if (style.chapter.dropCap !== 'none') ids.push(style.chapter.dropCapFontId);
  const out: BookFont[] = [];
  for (const id of ids) {
    const font = bookFont(id);
    if (!out.includes(font)) out.push(font);
  }
  return out;
}

export const themeFontFaces = (style: BookStyle): FontFace[] => themeFonts(style).flatMap(fontFaces);
export const fontFaceFiles = (style: BookStyle): string[] => themeFontFaces(style).map((f) => f.file);

export interface EbookOrnament {
  id: string;
  label: string;
  /** The mark set as text; the rule is drawn, and None draws nothing. */
  mark: string | null;
}

export const ebookOrnaments: EbookOrnament[] = [
  { id: 'none', label: 'None', mark: null },
  { id: 'fleuron', label: 'Fleuron', mark: '❦' },
  { id: 'asterism', label: 'Asterism', mark: '⁂' },
  { id: 'star', label: 'Star', mark: '✦' },
  { id: 'asterisk', label: 'Asterisk', mark: '*' },
  { id: 'dinkus', label: 'Dinkus', mark: '* * *' },
  { id: 'diamond', label: 'Diamond', mark: '◆' },
  { id: 'vine', label: 'Leaf', mark: '❧' },
  { id: 'rule', label: 'Rule', mark: null },
];

export interface PrintOrnamentChoice {
  id: string;
  label: string;
  group: string;
}

const printGroups: [string, [string, string][]][] = [
  ['Plain', [['none', 'None'], ['rule', 'Rule'], ['dinkus', 'Dinkus'], ['asterisk', 'Asterisk'], ['asterism', 'Asterism']]],
  ['Classic', [['classicBand', 'Fleuron'], ['classicBand2', 'Fleuron, crowned']]],
  ['Modern', [['modernBand', 'Lozenge'], ['modernBand2', 'Rings']]],
  ['Literary', [['literaryBand', 'Open book'], ['literaryBand2', 'Open book, laurel']]],
  ['Romance', [['romanceBand', 'Heart'], ['romanceBand2', 'Roses']]],
  ['Thriller', [['thrillerBand', 'Branches'], ['thrillerBand2', 'Raven']]],
  ['Science fiction', [['scifiBand', 'Circuit'], ['scifiBand2', 'Planet']]],
  ['Fantasy', [['fantasyBand', 'Star and vine'], ['fantasyBand2', 'Dragon']]],
  ['Marks', [['fleuron', 'Fleuron mark'], ['star', 'Star mark'], ['diamond', 'Diamond band'], ['vine', 'Vine band']]],
];

export const printOrnamentChoices: PrintOrnamentChoice[] = printGroups.flatMap(([group, list]) => list.map(([id, label]) => ({ id, label, group })));

export interface BookTheme {
  id: string;
  label: string;
  hint: string;
  printSceneBreak: string;
  style: BookStyle;
}

type Row = [string, number, number, boolean, number];
type ChapterRow = [string, number, TextCase, 'left' | 'center', number, string, 'above' | 'below', DropCap, 2 | 3 | 4, string];
type PartRow = [string, number, TextCase, number, string];
type TitleRow = [string, number, TextCase, number];

function theme(
  id: string,
  label: string,
  hint: string,
  printSceneBreak: string,
  [bodyFont, bodySize, lineHeight, justified, indentEm]: Row,
  [chFont, chSize, chCase, align, chSpace, chOrn, position, dropCap, dropCapLines, dropCapFontId]: ChapterRow,
  sceneOrnament: string,
  [ptFont, ptSize, ptCase, ptSpace, ptOrn]: PartRow,
  [tpFont, tpSize, tpCase, tpSpace]: TitleRow,
): BookTheme {
  return {
    id,
    label,
    hint,
    printSceneBreak,
    style: {
      themeId: id,
      smartPunctuation: true,
      body: { fontId: bodyFont, sizeEm: bodySize, lineHeight, justified, indentEm },
      chapter: {
        fontId: chFont,
        sizeEm: chSize,
        case: chCase,
        align,
        spaceAbovePct: chSpace,
        ornament: chOrn,
        ornamentPosition: position,
        openerGapEm: 2,
        dropCap,
        dropCapLines,
        dropCapFontId,
      },
      sceneBreak: { ornament: sceneOrnament, gapEm: 1.2 },
      part: { fontId: ptFont, sizeEm: ptSize, case: ptCase, spaceAbovePct: ptSpace, ornament: ptOrn },
      titlePage: { fontId: tpFont, titleSizeEm: tpSize, case: tpCase, spaceAbovePct: tpSpace },
      print: {},
    },
  };
}

export const bookThemes: BookTheme[] = [
  theme('classic', 'Classic', 'Garamond, small caps, fleuron, sunken drop cap.', 'classicBand',
    ['garamond', 1, 1.5, true, 1.5], ['garamond', 1.67, 'smallcaps', 'center', 18, 'fleuron', 'below', 'sunken', 3, 'garamond'],
    'fleuron', ['garamond', 2.33, 'smallcaps', 30, 'none'], ['garamond', 2.83, 'title', 25]),
  theme('modern', 'Modern', 'Sans headings, flush left, no drop cap, generous spacing.', 'modernBand',
    ['literata', 1, 1.65, false, 0], ['inter', 2, 'title', 'left', 12, 'none', 'below', 'none', 3, 'inter'],
    'dinkus', ['inter', 2.67, 'title', 25, 'none'], ['inter', 3.17, 'title', 20]),
  theme('literary', 'Literary', 'Baskerville, raised drop cap, asterism breaks, wide leading.', 'literaryBand',
    ['baskerville', 0.95, 1.7, true, 1.2], ['baskerville', 1.64, 'upper', 'center', 22, 'rule', 'below', 'raised', 2, 'baskerville'],
    'asterism', ['baskerville', 2.36, 'upper', 35, 'diamond'], ['baskerville', 2.91, 'upper', 28]),
  theme('fantasy', 'Fantasy', 'Cinzel capitals, vine band, sunken drop cap.', 'fantasyBand',
    ['crimson', 1, 1.56, true, 1.5], ['cinzel', 1.75, 'upper', 'center', 22, 'vine', 'below', 'sunken', 3, 'crimson'],
    'fleuron', ['cinzel', 2.5, 'upper', 30, 'vine'], ['cinzel', 3, 'upper', 24]),
  theme('scifi', 'Science fiction', 'Chakra Petch titles, asterisks across the measure, no drop cap.', 'scifiBand',
    ['literata', 1, 1.6, true, 1.2], ['chakra', 1.6, 'upper', 'left', 14, 'none', 'below', 'none', 3, 'chakra'],
    'asterisk', ['chakra', 2.4, 'upper', 26, 'rule'], ['chakra', 2.9, 'upper', 22]),
  theme('thriller', 'Thriller', 'Oswald condensed titles, rule breaks, tight and plain.', 'thrillerBand',
    ['literata', 1, 1.5, true, 1.2], ['oswald', 2.1, 'upper', 'left', 10, 'none', 'below', 'none', 3, 'oswald'],
    'rule', ['oswald', 2.8, 'upper', 24, 'none'], ['oswald', 3.2, 'upper', 18]),
  theme('romance', 'Romance', 'Crimson italic titles, fleuron breaks, soft and open.', 'romanceBand',
    ['crimson', 1, 1.62, true, 1.5], ['crimson', 1.9, 'title', 'center', 24, 'fleuron', 'above', 'raised', 2, 'crimson'],
    'fleuron', ['crimson', 2.6, 'title', 28, 'fleuron'], ['crimson', 3, 'title', 26]),
];

/** A theme id that is not in the table stands for `classic`. */
export const bookTheme = (id: string): BookTheme => bookThemes.find((t) => t.id === id) ?? bookThemes[0]!;

/** A fresh copy of a theme's style, safe to change. */
export const themeStyle = (id: string): BookStyle => structuredClone(bookTheme(id).style);

export const defaultBookStyle = (): BookStyle => themeStyle('classic');

/** What a stored field's value must be, beyond its kind, to be taken. */
type Limit = { oneOf: readonly unknown[] } | { wholeFrom: number };

/**
 * How stored records are read. A field's kind is that of the base record's value; `limits` narrow the
 * fields they name, in every record that has them; fields this version does not know are carried on
 * only with `keepUnknown`.
 */
export interface ReadRule {
  limits: Readonly<Record<string, Limit>>;
  keepUnknown: boolean;
}

/** The ebook look's: its choices, and fields a later version wrote kept for it. */
const ebookLookRule: ReadRule = {
  keepUnknown: true,
  limits: {
    case: { oneOf: ['title', 'upper', 'smallcaps'] },
    align: { oneOf: ['left', 'center'] },
    ornamentPosition: { oneOf: ['above', 'below'] },
    dropCap: { oneOf: ['none', 'sunken', 'raised'] },
    dropCapLines: { oneOf: [2, 3, 4] },
  },
};

const positive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;
const round2 = (n: number) => Math.round(n * 100) / 100;

const within = (value: unknown, limit: Limit | undefined): boolean =>
  !limit || ('oneOf' in limit ? limit.oneOf.includes(value) : Number.isInteger(value) && (value as number) >= limit.wholeFrom);

/**
 * The stored fields laid over the base record. A known field keeps the base value when the stored one
 * has another kind, is not a finite number or is outside its limit, so a damaged file cannot break
 * the editor, the style sheet or the typesetter. Anything but a record leaves the base as it is.
 */
export function overlayRecord<T extends object>(base: T, stored: unknown, rule: ReadRule): T {
  const out: Record<string, unknown> = { ...(base as Record<string, unknown>) };
  if (!isRecord(stored)) return out as T;
  for (const [key, value] of Object.entries(stored)) {
    if (!(key in base)) {
      if (rule.keepUnknown) out[key] = structuredClone(value);
      continue;
    }
    const fallback = (base as Record<string, unknown>)[key];
    if (typeof value !== typeof fallback) continue;
    if (typeof value === 'number' && !Number.isFinite(value)) continue;
    if (!within(value, rule.limits[key])) continue;
    out[key] = value;
  }
  return out as T;
}

/**
 * Completes a stored look by a rule: every record is the classic one with the stored fields laid over
 * it. The stored value is left as it is.
 */
export function readLook(value: unknown, rule: ReadRule): LookRecord {
  const base = defaultBookStyle();
  if (!isRecord(value)) return base;
  const rec = (key: string): Record<string, unknown> => (isRecord(value[key]) ? { ...value[key] } : {});
  const [body, chapter, part, title] = [rec('body'), rec('chapter'), rec('part'), rec('titlePage')];
  // Older versions gave sizes in points, the body's against a 12-point reader.
  if (positive(body.sizePt)) {
    const bodyPt = body.sizePt;
    body.sizeEm = round2(bodyPt / 12);
    if (typeof chapter.sizePt === 'number') chapter.sizeEm = round2(chapter.sizePt / bodyPt);
    if (typeof part.sizePt === 'number') part.sizeEm = round2(part.sizePt / bodyPt);
    if (typeof title.titleSizePt === 'number') title.titleSizeEm = round2(title.titleSizePt / bodyPt);
  }
  return {
    themeId: typeof value.themeId === 'string' ? value.themeId : base.themeId,
    smartPunctuation: typeof value.smartPunctuation === 'boolean' ? value.smartPunctuation : base.smartPunctuation,
    body: overlayRecord(base.body, body, rule),
    chapter: overlayRecord(base.chapter, chapter, rule),
    sceneBreak: overlayRecord(base.sceneBreak, value.sceneBreak, rule),
    part: overlayRecord(base.part, part, rule),
    titlePage: overlayRecord(base.titlePage, title, rule),
    print: {},
  };
}

/** Completes a stored ebook look; the rule keeps every value within the editor's choices. */
export function normaliseBookStyle(value: unknown): BookStyle {
  return readLook(value, ebookLookRule) as BookStyle;
}
