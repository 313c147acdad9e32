import { describe, expect, it } from 'vitest';
import type { SceneFieldDef } from '../db/types';
import {
  displayFieldValue,
  fieldChoices,
  matchesFilters,
  nextSort,
  normaliseSceneField,
  povField,
  sortByField,
  withFieldValue,
} from './fields';

const day: SceneFieldDef = { id: 'day', label: 'Day', type: 'text' };
const plot: SceneFieldDef = { id: 'plot', label: 'Plot', type: 'list', options: ['B plot', ' A plot '] };
const read: SceneFieldDef = { id: 'read', label: 'Read aloud', type: 'checkbox' };
const scene = (title: string, fields: Record<string, string> = {}, pov = '') => ({ title, pov, fields });

describe('sortByField', () => {
  const scenes = [scene('a', { day: 'Day 10' }), scene('b'), scene('c', { day: ' day 2 ' }), scene('d', { day: 'Day 2' }), scene('e', { day: '   ' })];
  it.each([
    [true, ['c', 'd', 'a', 'b', 'e']],
    [false, ['a', 'c', 'd', 'b', 'e']],
  ])('ascending %s orders numbers by value and keeps empty values last, in their order', (ascending, titles) => {
    expect(sortByField(scenes, day, ascending).map((s) => s.title)).toEqual(titles);
    expect(scenes.map((s) => s.title)).toEqual(['a', 'b', 'c', 'd', 'e']);
  });
  it('ignores accents and case', () => {
    expect(sortByField([scene('x', { day: 'Émile' }), scene('y', { day: 'eve' }), scene('z', { day: 'emile' })], day, true).map((s) => s.title)).toEqual(['x', 'z', 'y']);
  });
});

describe('values and choices', () => {
  it('keeps a typed value as typed and removes a blank one', () => {
    expect(withFieldValue({ fields: { day: 'x' } }, 'day', '  Day 3 ')).toEqual({ day: '  Day 3 ' });
    expect(withFieldValue({ fields: { day: 'x', plot: 'A' } }, 'day', '   ')).toEqual({ plot: 'A' });
    expect(withFieldValue({}, 'read', 'yes')).toEqual({ read: 'yes' });
  });

  it('shows tick boxes and empty values', () => {
    expect(displayFieldValue(scene('a', { read: ' yes' }), read)).toBe('Yes');
    expect(displayFieldValue(scene('a', { read: 'no' }), read)).toBe('—');
    expect(displayFieldValue(scene('a'), day)).toBe('—');
    expect(displayFieldValue(scene('a', {}, 'Anna'), povField)).toBe('Anna');
  });

  it('offers points of view once whatever their case, first form first', () => {
    const scenes = [scene('1', {}, ' anna'), scene('2', {}, 'Bo'), scene('3', {}, 'Anna'), scene('4', {}, '  ')];
    expect(fieldChoices(scenes, povField)).toEqual(['anna', 'Bo']);
    expect(matchesFilters(scenes[2], [povField], [{ fieldId: '@pov', value: 'anna' }])).toBe(true);
  });

  it('offers a list field its options and every value in use, sorted', () => {
    expect(fieldChoices([scene('1', { plot: 'C plot ' }), scene('2', { plot: 'A plot' })], plot)).toEqual(['A plot', 'B plot', 'C plot']);
    expect(fieldChoices([scene('1', { read: 'yes' })], read)).toEqual(['yes']);
  });

  it('filters exactly on trimmed values, and lets everything through for a deleted field', () => {
    const s = scene('1', { plot: ' A plot ' });
    expect(matchesFilters(s, [plot], [{ fieldId: 'plot', value: 'A plot' }])).toBe(true);
    expect(matchesFilters(s, [plot], [{ fieldId: 'plot', value: 'a plot' }])).toBe(false);
    expect(matchesFilters(s, [povField], [{ fieldId: 'plot', value: 'B plot' }])).toBe(true);
  });
});

describe('field definitions', () => {
  it.each([
    [{ id: 'f', label: '  ' }, { id: 'f', label: 'Untitled field', type: 'text' }],
    [{ id: 'f', label: 'P', type: 'list' as const, options: [' a ', '', '  ', 'b'] }, { id: 'f', label: 'P', type: 'list', options: ['a', 'b'] }],
    [{ id: 'f', label: 'P', type: 'list' as const }, { id: 'f', label: 'P', type: 'list', options: [] }],
    [{ id: 'f', label: 'P', type: 'checkbox' as const, options: ['a'] }, { id: 'f', label: 'P', type: 'checkbox' }],
  ])('normalises %j', (given, wanted) => {
    expect(normaliseSceneField(given)).toEqual(wanted);
  });

  it('cycles a header: ascending, descending, manual order; another header starts ascending', () => {
    const first = nextSort(null, 'day');
    const second = nextSort(first, 'day');
    expect([first, second, nextSort(second, 'day')]).toEqual([{ fieldId: 'day', ascending: true }, { fieldId: 'day', ascending: false }, null]);
    expect(nextSort(second, 'plot')).toEqual({ fieldId: 'plot', ascending: true });
  });
});
