import { describe, expect, it } from 'vitest';
import { entityColorVariables } from './entityColours';

describe('entity colour variables', () => {
  it('computes each palette separately and falls back to the default colour', () => {
    const choices = { character: 'teal', location: 'mauve' } as never;
    expect(entityColorVariables(choices, 'ink')).toMatchObject({
      '--entity-character-bg': '#085041',
      '--entity-character-text': '#5dcaa5',
      '--entity-location-bg': '#27500a',
    });
    expect(entityColorVariables(choices, 'paper')).toMatchObject({ '--entity-character-bg': '#e1f5ee', '--entity-lore-text': '#0f6e56' });
  });
});
