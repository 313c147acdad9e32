// The nine entity colours: a light pair and a dark pair (background, text) and a swatch dot each.
import type { CSSProperties } from 'react';
import type { EntityType } from '../db/types';
import { defaultAppearance, entityColourNames, type Appearance, type EntityColour } from '../store';

export const entityPalette: Record<EntityColour, { paper: [string, string]; ink: [string, string]; dot: string }> = {
  blue: { paper: ['#e6f1fb', '#185fa5'], ink: ['#0c447c', '#85b7eb'], dot: '#378add' },
  green: { paper: ['#eaf3de', '#3b6d11'], ink: ['#27500a', '#97c459'], dot: '#639922' },
  amber: { paper: ['#faeeda', '#854f0b'], ink: ['#633806', '#ef9f27'], dot: '#ba7517' },
  teal: { paper: ['#e1f5ee', '#0f6e56'], ink: ['#085041', '#5dcaa5'], dot: '#1d9e75' },
  purple: { paper: ['#eeedfe', '#534ab7'], ink: ['#3c3489', '#afa9ec'], dot: '#7f77dd' },
  pink: { paper: ['#fbeaf0', '#993556'], ink: ['#72243e', '#ed93b1'], dot: '#d4537e' },
  coral: { paper: ['#faece7', '#993c1d'], ink: ['#712b13', '#f0997b'], dot: '#d85a30' },
  red: { paper: ['#fcebeb', '#a32d2d'], ink: ['#791f1f', '#f09595'], dot: '#e24b4a' },
  gray: { paper: ['#f1efe8', '#5f5e5a'], ink: ['#444441', '#b4b2a9'], dot: '#888780' },
};

const types: EntityType[] = ['character', 'location', 'item', 'faction', 'lore'];

/** The style variables `--entity-<type>-bg` and `--entity-<type>-text` for one theme. */
export function entityColorVariables(choices: Partial<Appearance['entityColors']>, theme: string): CSSProperties {
  const defaults = defaultAppearance().entityColors;
  const vars: Record<string, string> = {};
  for (const type of types) {
    const chosen = choices[type];
    const colour = chosen && (entityColourNames as readonly string[]).includes(chosen) ? chosen : defaults[type];
    const [bg, text] = entityPalette[colour][theme === 'ink' ? 'ink' : 'paper'];
    vars[`--entity-${type}-bg`] = bg;
    vars[`--entity-${type}-text`] = text;
  }
  return vars as CSSProperties;
}
