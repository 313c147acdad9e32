// Word history and sprint arithmetic: pure functions over the stored history and the sprint record.
import type { WordHistory } from '../db/types';
import type { Sprint } from '../store';

export interface HistoryEntry {
  /** A local date (2025-03-07) or a month (2025-03). */
  key: string;
  words: number;
}

export interface Summary {
  total: number;
  written: number;
  average: number;
  best: HistoryEntry | null;
}

const pad = (n: number) => String(n).padStart(2, '0');
export const dayKey = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

function parseDay(key: string): Date {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d);
}

/** The local days from `start` to `end`, both included. */
export function daysBetween(start: string, end: string): string[] {
  const out: string[] = [];
  for (let d = parseDay(start); dayKey(d) <= end; d.setDate(d.getDate() + 1)) out.push(dayKey(d));
  return out;
}

export function wordsPerDay(history: WordHistory, start: string, end: string): HistoryEntry[] {
  const recorded = Object.keys(history.days).sort();
  return daysBetween(start, end).map((key) => {
    const total = history.days[key];
    if (total === undefined) return { key, words: 0 };
    const earlier = recorded.filter((k) => k < key).pop();
    return { key, words: total - (earlier === undefined ? history.baseline : history.days[earlier]) };
  });
}

export function wordsPerMonth(days: HistoryEntry[]): HistoryEntry[] {
  const months = new Map<string, number>();
  for (const { key, words } of days) months.set(key.slice(0, 7), (months.get(key.slice(0, 7)) ?? 0) + words);
  return [...months.entries()].sort(([a], [b]) => (a < b ? -1 : 1)).map(([key, words]) => ({ key, words }));
}

export function summarise(entries: HistoryEntry[]): Summary {
  const total = entries.reduce((s, e) => s + e.words, 0);
  const written = entries.filter((e) => e.words !== 0).length;
  let best: HistoryEntry | null = null;
  for (const e of entries) if (e.words > 0 && (!best || e.words > best.words)) best = e;
  return { total, written, average: written ? Math.round(total / written) : 0, best };
}

/** The entries of the Progress panel: the last 30 days, or the last 12 months. */
export function periodEntries(history: WordHistory, mode: 'days' | 'months', today = new Date()): HistoryEntry[] {
  const end = dayKey(today);
  const from = new Date(today.getFullYear(), today.getMonth(), today.getDate() - (mode === 'days' ? 29 : 365));
  const days = wordsPerDay(history, dayKey(from), end);
  return mode === 'days' ? days : wordsPerMonth(days).slice(-12);
}

export interface SprintProgress {
  elapsed: number;
  remaining: number;
  timeFraction: number;
  words: number;
  goalFraction: number | null;
  goalMet: boolean;
  finished: boolean;
}

export function sprintProgress(sprint: Sprint, now: number, totalWords: number): SprintProgress {
  const planned = sprint.minutes * 60000;
  const end = sprint.endedAt ?? now;
  const elapsed = Math.max(0, end - sprint.startedAt);
  const remaining = Math.max(0, planned - elapsed);
  const words = totalWords - sprint.startWords;
  const hasGoal = sprint.goal !== null && sprint.goal > 0;
  return {
    elapsed,
    remaining,
    timeFraction: planned === 0 ? 1 : Math.min(1, Math.max(0, elapsed / planned)),
    words,
    goalFraction: hasGoal ? Math.min(1, Math.max(0, words / sprint.goal!)) : null,
    goalMet: hasGoal && words >= sprint.goal!,
    finished: sprint.endedAt !== null || remaining === 0,
  };
}

export function formatRemaining(ms: number): string {
  const seconds = Math.max(0, Math.round(ms / 1000));
  return `${Math.floor(seconds / 60)}:${pad(seconds % 60)}`;
}

export const formatNumber = (n: number) => n.toLocaleString();

export function resultLine(sprint: Sprint, progress: SprintProgress): string {
  const minutes = Math.max(1, Math.round(progress.elapsed / 60000));
  const goal = sprint.goal !== null && sprint.goal > 0 ? ` of ${formatNumber(sprint.goal)}` : '';
  const unit = Math.abs(progress.words) === 1 ? 'word' : 'words';
  return `${minutes} ${minutes === 1 ? 'minute' : 'minutes'} · ${formatNumber(progress.words)}${goal} ${unit}`;
}

export function dayLabel(key: string): string {
  return parseDay(key).toLocaleDateString(undefined, { day: 'numeric', month: 'short' });
}

export function monthLabel(key: string): string {
  const [y, m] = key.split('-').map(Number);
  return new Date(y, m - 1, 1).toLocaleDateString(undefined, { month: 'short', year: '2-digit' });
}

export const CHART = { width: 312, height: 114, baseline: 84, gap: 3, rise: 84, fall: 30 } as const;

export interface ChartBar {
  key: string;
  x: number;
  y: number;
  width: number;
  height: number;
  tone: 'up' | 'down' | 'zero';
}

/** Bars side by side: words above the baseline, cuts hanging below it, a stub for a day without change. */
export function chartBars(entries: HistoryEntry[]): ChartBar[] {
  const n = entries.length;
  if (n === 0) return [];
  const width = Math.max(2, (CHART.width - CHART.gap * (n - 1)) / n);
  const scale = Math.max(1, ...entries.map((e) => Math.abs(e.words)));
  return entries.map((e, i) => {
    const x = i * (width + CHART.gap);
    if (e.words > 0) {
      const height = Math.max(2, (e.words / scale) * CHART.rise);
      return { key: e.key, x, y: CHART.baseline - height, width, height, tone: 'up' };
    }
    if (e.words < 0) {
      const height = Math.max(2, (-e.words / scale) * CHART.fall);
      return { key: e.key, x, y: CHART.baseline, width, height, tone: 'down' };
    }
    return { key: e.key, x, y: CHART.baseline - 2, width, height: 2, tone: 'zero' };
  });
}
