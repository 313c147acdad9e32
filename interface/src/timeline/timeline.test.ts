import { describe, expect, it } from 'vitest';
import type { EntityRow, EventRow, ManuscriptTree } from '../db/types';
import { dropIndex, filterRows, noTimelineFilter, scenePlaces, timelineRows } from './timeline';

function book(): ManuscriptTree {
  const chapter = (id: string, numbered: boolean, scenes: string[]) => ({
    id,
    projectId: 'p',
    partId: 'p1',
    title: `Title ${id}`,
    order: 0,
    targetWords: 0,
    numbered,
    scenes: scenes.map((s) => ({ id: s, title: `Scene ${s}` })),
  });
  return {
    parts: [
      { id: 'p1', chapters: [chapter('prologue', false, ['s0']), chapter('c1', true, ['s1', 's2'])] },
      { id: 'p2', chapters: [chapter('c2', true, []), chapter('c3', true, ['s3', 's4', 's5', 's6', 's7', 's8'])] },
    ],
  } as unknown as ManuscriptTree;
}

const event = (id: string, sceneId?: string, entityIds: string[] = []) => ({ id, title: id, sceneId, entityIds }) as EventRow;

describe('scenePlaces', () => {
  it('counts numbered chapters only and reading positions over every scene', () => {
    const places = scenePlaces(book());
    expect(places.get('s0')).toEqual({ sceneId: 's0', sceneTitle: 'Scene s0', chapterTitle: 'Title prologue', index: 0 });
    expect(places.get('s2')).toMatchObject({ chapterNumber: 1, index: 2 });
    expect(places.get('s3')).toMatchObject({ chapterNumber: 3, index: 3 });
    expect(places.get('s8')?.index).toBe(8);
  });
});

describe('timelineRows', () => {
  const places = scenePlaces(book());
  const marks = (...scenes: (string | undefined)[]) => timelineRows(scenes.map((s, i) => event(`e${i}`, s)), places, []).map((r) => r.outOfOrder);
  it.each([
    [['s5', 's2', 's8'], [false, true, false]],
    [['s2', 's5', 's8'], [false, false, false]],
    [['s8', 's5', 's2'], [false, true, true]],
    // An unwritten event between two told ones neither is marked nor hides the departure.
    [['s5', undefined, 's2'], [false, false, true]],
    // A deleted scene reads as unwritten.
    [['s5', 'gone', 's6'], [false, false, false]],
  ])('events told at %j are marked %j', (scenes, wanted) => {
    expect(marks(...scenes)).toEqual(wanted);
  });

  it('keeps the involved entries that still exist, in order, and filters', () => {
    const entries = [{ id: 'b', name: 'B' }, { id: 'a', name: 'A' }] as EntityRow[];
    const rows = timelineRows([event('x', 's5', ['a', 'gone', 'b']), event('y', undefined, ['b']), event('z', 's2')], places, entries);
    expect(rows[0].entities.map((e) => e.id)).toEqual(['a', 'b']);
    expect(filterRows(rows, { ...noTimelineFilter, entityId: 'a' }).map((r) => r.event.id)).toEqual(['x']);
    expect(filterRows(rows, { ...noTimelineFilter, unwrittenOnly: true }).map((r) => r.event.id)).toEqual(['y']);
    expect(filterRows(rows, { ...noTimelineFilter, outOfOrderOnly: true }).map((r) => r.event.id)).toEqual(['z']);
    expect(filterRows(rows, { entityId: 'b', unwrittenOnly: true, outOfOrderOnly: false }).map((r) => r.event.id)).toEqual(['y']);
  });
});

describe('dropIndex', () => {
  it.each([
    ['a', 'c', 2],
    ['c', 'a', 0],
    ['b', 'c', 2],
    ['b', 'a', 0],
    ['a', 'a', null],
    ['a', null, null],
  ])('dragging %s onto %s gives %s', (dragged, target, wanted) => {
    expect(dropIndex(['a', 'b', 'c'], dragged, target)).toBe(wanted);
  });
});
