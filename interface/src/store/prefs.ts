// Preferences that belong to no project, kept in local storage under "novel-app:" keys. A failing
// read gives the default and a failing write is ignored.

import { isRecord } from '../db/values';

export const prefKey = (name: string) => `novel-app:${name}`;

export function readPref(name: string): string | null {
  try {
    return globalThis.localStorage?.getItem(prefKey(name)) ?? null;
  } catch {
    return null;
  }
}

export function writePref(name: string, value: string): void {
  try {
    globalThis.localStorage?.setItem(prefKey(name), value);
  } catch {
    // storage full or refused: the preference lives only in memory
  }
}

export function removePref(name: string): void {
  try {
    globalThis.localStorage?.removeItem(prefKey(name));
  } catch {
    // ignored like a failing write
  }
}

/** The project the writer closed from the error screen: no start opens it by itself. */
export const CLOSED_AFTER_FAILURE = 'closedAfterFailure';

export function readJsonPref(name: string): unknown {
  const text = readPref(name);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export const writeJsonPref = (name: string, value: unknown) => writePref(name, JSON.stringify(value));


// ---- the binder ---------------------------------------------------------------------------------

export function readCollapsedChapters(): Set<string> {
  const stored = readJsonPref('collapsedChapters');
  return new Set(Array.isArray(stored) ? stored.filter((v): v is string => typeof v === 'string') : []);
}

// ---- appearance -------------------------------------------------------------------------------

export const entityColourNames = ['blue', 'green', 'amber', 'teal', 'purple', 'pink', 'coral', 'red', 'gray'] as const;
export type EntityColour = (typeof entityColourNames)[number];
export type Palette = 'paper' | 'ink';

export interface Appearance {
  chrome: Palette;
  editor: Palette;
  mentions: 'always' | 'hover' | 'off';
  typewriter: boolean;
  entityColors: Record<'character' | 'location' | 'item' | 'faction' | 'lore', EntityColour>;
}

export const defaultAppearance = (): Appearance => ({
  chrome: 'ink',
  editor: 'paper',
  mentions: 'hover',
  typewriter: true,
  entityColors: { character: 'blue', location: 'green', item: 'amber', faction: 'pink', lore: 'teal' },
});

/** Each field is checked alone; an invalid one takes its default. */
export function normaliseAppearance(value: unknown): Appearance {
  const a = defaultAppearance();
  if (!isRecord(value)) return a;
  const palette = (v: unknown, d: Palette): Palette => (v === 'paper' || v === 'ink' ? v : d);
  a.chrome = palette(value.chrome, a.chrome);
  a.editor = palette(value.editor, a.editor);
  if (value.mentions === 'always' || value.mentions === 'hover' || value.mentions === 'off') a.mentions = value.mentions;
  if (typeof value.typewriter === 'boolean') a.typewriter = value.typewriter;
  if (isRecord(value.entityColors)) {
    for (const [type, colour] of Object.entries(value.entityColors)) {
      if (type in a.entityColors && (entityColourNames as readonly unknown[]).includes(colour)) {
        a.entityColors[type as keyof Appearance['entityColors']] = colour as EntityColour;
      }
    }
  }
  return a;
}

export const readAppearance = () => normaliseAppearance(readJsonPref('theme'));
export const writeAppearance = (a: Appearance) => writeJsonPref('theme', a);

export type PreviewDevice = 'phone' | 'ereader' | 'tablet' | 'fill';

export function readPreviewDevice(): PreviewDevice {
  const v = readPref('previewDevice');
  return v === 'phone' || v === 'ereader' || v === 'tablet' || v === 'fill' ? v : 'ereader';
}

/** The open sections of a style editor ("bookSections" or "printSections"). */
export function readOpenSections(name: 'bookSections' | 'printSections'): string[] {
  const stored = readJsonPref(name);
  if (Array.isArray(stored)) return stored.filter((v): v is string => typeof v === 'string');
  return name === 'bookSections' ? ['Theme', 'Body text'] : ['Theme', 'Paper'];
}

export function readProjectPaths(): Record<string, string> {
  const stored = readJsonPref('projectPaths');
  if (!isRecord(stored)) return {};
  return Object.fromEntries(Object.entries(stored).filter((e): e is [string, string] => typeof e[1] === 'string'));
}
