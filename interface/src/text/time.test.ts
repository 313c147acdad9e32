import { describe, expect, it } from 'vitest';
import { folderDisplayName, relativeTime } from './time';

describe('relative time', () => {
  const now = Date.UTC(2025, 2, 4, 12, 0, 0);
  it.each([
    [0, 'just now'],
    [44_000, 'just now'],
    [-5_000, 'just now'],
    [45_000, '1 minute ago'],
    [89_000, '1 minute ago'],
    [90_000, '2 minutes ago'],
    [59 * 60_000, '59 minutes ago'],
    [59 * 60_000 + 31_000, '1 hour ago'],
    [90 * 60_000, '2 hours ago'],
    [23 * 3_600_000, '23 hours ago'],
  ])('%i ms ago reads %s', (ago, text) => {
    expect(relativeTime(now - ago, now)).toBe(text);
  });

  it('gives the local date and time from a day on', () => {
    const t = now - 24 * 3_600_000;
    expect(relativeTime(t, now)).toBe(new Date(t).toLocaleString());
  });
});

describe('folder display name', () => {
  it.each([
    ['/home/ann/The salt road.novel', 'The salt road'],
    ['/home/ann/The salt road.novel/', 'The salt road'],
    ['C:\\Books\\Draft.novel', 'Draft'],
    ['/home/ann/plain', 'plain'],
    ['/home/ann/Draft.NOVEL', 'Draft.NOVEL'],
  ])('%s shows as %s', (path, name) => {
    expect(folderDisplayName(path)).toBe(name);
  });
});
