import { describe, expect, it } from 'vitest';
import { chartBars, formatRemaining, periodEntries, resultLine, sprintProgress, summarise, wordsPerDay, wordsPerMonth } from './progress';

describe('word history', () => {
  it('gives words per day against the latest earlier entry or the baseline', () => {
    const history = { baseline: 1000, days: { '2025-03-01': 1200, '2025-03-03': 1150 } };
    const days = wordsPerDay(history, '2025-03-01', '2025-03-03');
    expect(days.map((d) => d.words)).toEqual([200, 0, -50]);
    expect(summarise(days)).toEqual({ total: 150, written: 2, average: 75, best: { key: '2025-03-01', words: 200 } });
  });

  it('sums days into months and keeps the earliest best on a tie', () => {
    const months = wordsPerMonth([
      { key: '2025-02-27', words: 10 },
      { key: '2025-03-01', words: 5 },
      { key: '2025-03-02', words: 5 },
    ]);
    expect(months).toEqual([{ key: '2025-02', words: 10 }, { key: '2025-03', words: 10 }]);
    expect(summarise(months).best?.key).toBe('2025-02');
    expect(summarise([{ key: 'a', words: -3 }]).best).toBeNull();
  });

  it('covers 30 days or 12 months', () => {
    const history = { baseline: 0, days: { '2025-03-07': 500 } };
    const today = new Date(2025, 2, 7);
    const days = periodEntries(history, 'days', today);
    expect([days.length, days[0].key, days[29]]).toEqual([30, '2025-02-06', { key: '2025-03-07', words: 500 }]);
    const months = periodEntries(history, 'months', today);
    expect([months.length, months[11]]).toEqual([12, { key: '2025-03', words: 500 }]);
  });
});

describe('sprints', () => {
  const sprint = { startedAt: 0, minutes: 25, goal: 500, startWords: 1000, endedAt: null };

  it('reads a sprint stopped after 30 seconds as one minute', () => {
    const stopped = { ...sprint, endedAt: 30000 };
    const p = sprintProgress(stopped, 999999, 1620);
    expect([p.finished, p.goalMet, p.goalFraction]).toEqual([true, true, 1]);
    expect(resultLine(stopped, p)).toBe('1 minute · 620 of 500 words');
  });

  it('goes negative when words are cut, leaving the goal bar empty', () => {
    const p = sprintProgress(sprint, 60000, 990);
    expect([p.words, p.goalFraction, p.goalMet, p.finished, p.remaining]).toEqual([-10, 0, false, false, 24 * 60000]);
    expect(resultLine({ ...sprint, goal: null }, sprintProgress({ ...sprint, goal: null }, 60000, 1001))).toBe('1 minute · 1 word');
  });

  it.each([
    [24 * 60000 + 5000, '24:05'],
    [9400, '0:09'],
    [-5, '0:00'],
  ])('writes %i ms as %s', (ms, text) => expect(formatRemaining(ms)).toBe(text));
});

describe('progress chart', () => {
  it('raises words, hangs cuts at a smaller scale, and gives a quiet day a stub', () => {
    const bars = chartBars([
      { key: '1', words: 400 },
      { key: '2', words: -200 },
      { key: '3', words: 0 },
      { key: '4', words: 1 },
    ]);
    const width = (312 - 3 * 3) / 4;
    expect(bars.map((b) => [b.x, b.y, b.height, b.tone])).toEqual([
      [0, 0, 84, 'up'],
      [width + 3, 84, 15, 'down'],
      [2 * (width + 3), 82, 2, 'zero'],
      [3 * (width + 3), 82, 2, 'up'],
    ]);
    expect(bars[0].width).toBe(width);
  });

  it('keeps bars at least 2 wide and a flat history on a scale of 1', () => {
    const many = Array.from({ length: 200 }, (_, i) => ({ key: String(i), words: 0 }));
    expect(chartBars(many)[0].width).toBe(2);
    expect(chartBars([{ key: 'a', words: -1 }])[0]).toMatchObject({ height: 30, y: 84, width: 312 });
    expect(chartBars([])).toEqual([]);
  });
});
