import { describe, expect, it } from 'vitest';
import { openProjectQuestion } from './confirmOpen';

describe('opening a project file', () => {
  it.each([
    [90 * 60000, 'about 1 hour.'],
    [5 * 3600000, 'about 5 hours.'],
    [10 * 60000, 'about 10 minutes.'],
  ])('warns about a file %i ms older', (age, tail) => {
    const q = openProjectQuestion('Book', age, true);
    expect(q.title).toBe('Replace this project?');
    expect(q.body).toBe(`"Book" is already open. Loading this file will replace it.\n\nWarning: this file is older than the copy in the app by ${tail}`);
  });

  it('does not warn about a file a minute older, nor about a new project', () => {
    expect(openProjectQuestion('Book', 60000, true).body).toBe('"Book" is already open. Loading this file will replace it.');
    expect(openProjectQuestion('Book', 10 ** 9, false)).toEqual({
      title: 'Open this project?',
      body: '"Book" will be added to your projects. Nothing currently open is affected.',
    });
  });
});
