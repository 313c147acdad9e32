// What the print setup offers of the book's looks: the themes (each with the drawn band its printed
// scene breaks use), the book fonts and the printed ornament marks, in the setup's own terms.
import { bookFonts as fonts, bookThemes as themes, printOrnamentChoices as ornaments, type BookTheme } from '../ebook/style';
import type { PrintLook } from './style';

export interface Choice {
  value: string;
  label: string;
  group?: string;
}

export const bookFonts = fonts;
export const bookThemes = themes;

export const printOrnamentChoices: readonly Choice[] = ornaments.map((o) => ({ value: o.id, label: o.label, group: o.group }));

export const ornamentLabel = (id: string) => printOrnamentChoices.find((c) => c.value === id)?.label ?? 'None';

export const findTheme = (id: string) => themes.find((t) => t.id === id);

/** A theme's whole look for print: its own type settings, with its drawn band at scene breaks. */
export function printThemeLook(t: BookTheme): PrintLook {
  const look: PrintLook = structuredClone(t.style);
  look.sceneBreak.ornament = t.printSceneBreak;
  return look;
}
