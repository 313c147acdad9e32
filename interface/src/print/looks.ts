// The themes, book fonts and printed ornament marks that the print setup offers. The themes are the
// ebook's; each also names the drawn band its printed scene breaks use.
import type { PrintLook } from './style';

export interface BookFontChoice {
  id: string;
  label: string;
  /** Display faces have no italic and no body text. */
  display: boolean;
}

export const bookFonts: readonly BookFontChoice[] = [
  { id: 'garamond', label: 'EB Garamond', display: false },
  { id: 'baskerville', label: 'Libre Baskerville', display: false },
  { id: 'crimson', label: 'Crimson Pro', display: false },
  { id: 'literata', label: 'Literata', display: false },
  { id: 'inter', label: 'Inter', display: false },
  { id: 'cinzel', label: 'Cinzel', display: true },
  { id: 'chakra', label: 'Chakra Petch', display: true },
  { id: 'oswald', label: 'Oswald', display: true },
];

export interface Choice {
  value: string;
  label: string;
  group?: string;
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

export const printOrnamentChoices: readonly Choice[] = printGroups.flatMap(([group, list]) => list.map(([value, label]) => ({ value, label, group })));

export const ornamentLabel = (id: string) => printOrnamentChoices.find((c) => c.value === id)?.label ?? 'None';

export interface BookTheme {
  id: string;
  label: string;
  hint: string;
  printSceneBreak: string;
  look: PrintLook;
}

type Body = [font: string, sizeEm: number, lineHeight: number, justified: boolean, indentEm: number];
type Opener = [font: string, sizeEm: number, kase: string, align: string, spaceAbovePct: number, ornament: string, position: string, dropCap: string, lines: number, dropCapFont: string];
type Part = [font: string, sizeEm: number, kase: string, spaceAbovePct: number, ornament: string];
type Title = [font: string, titleSizeEm: number, kase: string, spaceAbovePct: number];

function theme(id: string, label: string, hint: string, printSceneBreak: string, body: Body, opener: Opener, scene: string, part: Part, title: Title): BookTheme {
  return {
    id,
    label,
    hint,
    printSceneBreak,
    look: {
      themeId: id,
      smartPunctuation: true,
      body: { fontId: body[0], sizeEm: body[1], lineHeight: body[2], justified: body[3], indentEm: body[4] },
      chapter: {
        fontId: opener[0],
        sizeEm: opener[1],
        case: opener[2],
        align: opener[3],
        spaceAbovePct: opener[4],
        ornament: opener[5],
        ornamentPosition: opener[6],
        openerGapEm: 2,
        dropCap: opener[7],
        dropCapLines: opener[8],
        dropCapFontId: opener[9],
      },
      sceneBreak: { ornament: scene, gapEm: 1.2 },
      part: { fontId: part[0], sizeEm: part[1], case: part[2], spaceAbovePct: part[3], ornament: part[4] },
      titlePage: { fontId: title[0], titleSizeEm: title[1], case: title[2], spaceAbovePct: title[3] },
      print: {},
    },
  };
}

export const bookThemes: readonly BookTheme[] = [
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

export const findTheme = (id: string) => bookThemes.find((t) => t.id === id);

/** A theme's whole look for print: its own type settings, with its drawn band at scene breaks. */
export function printThemeLook(t: BookTheme): PrintLook {
  const look = structuredClone(t.look);
  look.sceneBreak.ornament = t.printSceneBreak;
  return look;
}
