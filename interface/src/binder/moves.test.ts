import { describe, expect, it } from 'vitest';
import type { ClientRect, DroppableContainer } from '@dnd-kit/core';
import type { ChapterNode, ManuscriptTree, PartNode, SceneRow } from '../db/types';
import { manuscriptTree, sceneRow } from '../db/fixtures';
import { binderCollision, chapterDropTarget, dragLabel, parseDragId, placeAt, sceneDropTarget } from './moves';
import { manuscriptAnnouncements } from './announce';

const scene = (id: string, chapterId: string, order: number): SceneRow => sceneRow({ id, chapterId, title: `Scene ${id}`, order });
const chapter = (id: string, partId: string, order: number, sceneIds: string[]): ChapterNode => ({
  id,
  projectId: 'p',
  partId,
  title: `Chapter ${id}`,
  order,
  targetWords: 0,
  numbered: true,
  scenes: sceneIds.map((s, i) => scene(s, id, i)),
});
const part = (id: string, order: number, chapters: ChapterNode[]): PartNode => ({ id, projectId: 'p', title: id, order, targetWords: 0, chapters });

// Part P: chapter A (a1, a2, a3), chapter B (b1), chapter C (empty); part Q: chapter D (d1).
const tree: ManuscriptTree = manuscriptTree([
  part('P', 0, [chapter('A', 'P', 0, ['a1', 'a2', 'a3']), chapter('B', 'P', 1, ['b1']), chapter('C', 'P', 2, [])]),
  part('Q', 1, [chapter('D', 'Q', 0, ['d1'])]),
]);

/** The scene ids of chapter A after a move of a scene within it, by the same arithmetic as the database. */
function orderAfter(sceneId: string, index: number): string[] {
  const scenes = tree.parts[0].chapters[0].scenes;
  return placeAt(scenes, scenes.find((s) => s.id === sceneId)!, index).map((s) => s.id);
}

describe('drag identifiers', () => {
  it.each([
    ['scene:abc', 'scene', 'abc'],
    ['chapter-drop:x:y', 'chapter-drop', 'x:y'],
    ['plain', '', 'plain'],
    [':lead', '', 'lead'],
  ])('%s reads as kind %j and id %j', (text, kind, id) => {
    expect(parseDragId(text)).toEqual({ kind, id });
  });
});

describe('scene drop target', () => {
  it.each([
    ['first onto third gives 2, 3, 1', 'scene:a1', 'scene:a3', { sceneId: 'a1', chapterId: 'A', index: 2 }, ['a2', 'a3', 'a1']],
    ['third onto first gives 3, 1, 2', 'scene:a3', 'scene:a1', { sceneId: 'a3', chapterId: 'A', index: 0 }, ['a3', 'a1', 'a2']],
    ['first onto second lands after it', 'scene:a1', 'scene:a2', { sceneId: 'a1', chapterId: 'A', index: 1 }, ['a2', 'a1', 'a3']],
    ['third onto second lands before it', 'scene:a3', 'scene:a2', { sceneId: 'a3', chapterId: 'A', index: 1 }, ['a1', 'a3', 'a2']],
    ['own chapter zone appends', 'scene:a1', 'chapter-drop:A', { sceneId: 'a1', chapterId: 'A', index: 2 }, ['a2', 'a3', 'a1']],
  ])('%s', (_, dragged, under, move, order) => {
    const target = sceneDropTarget(tree, dragged, under);
    expect(target).toEqual(move);
    expect(orderAfter(target!.sceneId, target!.index)).toEqual(order);
  });

  it.each([
    ['onto a scene of another chapter takes its place', 'scene:a2', 'scene:b1', { sceneId: 'a2', chapterId: 'B', index: 0 }],
    ['onto a scene of another part', 'scene:a2', 'scene:d1', { sceneId: 'a2', chapterId: 'D', index: 0 }],
    ['onto another chapter zone appends', 'scene:a2', 'chapter-drop:B', { sceneId: 'a2', chapterId: 'B', index: 1 }],
    ['onto an empty chapter', 'scene:a2', 'chapter-drop:C', { sceneId: 'a2', chapterId: 'C', index: 0 }],
  ])('%s', (_, dragged, under, move) => {
    expect(sceneDropTarget(tree, dragged, under)).toEqual(move);
  });

  it.each([
    ['nothing under the pointer', 'scene:a1', null],
    ['the dragged row itself', 'scene:a1', 'scene:a1'],
    ['a chapter zone that does not exist', 'scene:a1', 'chapter-drop:gone'],
    ['a scene that does not exist', 'scene:a1', 'scene:gone'],
    ['a part zone', 'scene:a1', 'part-drop:P'],
    ['a chapter row', 'scene:a1', 'chapter:B'],
    ['a dragged scene that does not exist', 'scene:gone', 'scene:a1'],
    ['a dragged chapter', 'chapter:A', 'scene:a1'],
  ])('gives none for %s', (_, dragged, under) => {
    expect(sceneDropTarget(tree, dragged, under)).toBeNull();
  });

  it('gives none without a tree', () => {
    expect(sceneDropTarget(null, 'scene:a1', 'scene:a2')).toBeNull();
  });
});

describe('chapter drop target', () => {
  it.each([
    ['first onto second lands after it', 'chapter:A', 'chapter:B', { chapterId: 'A', partId: 'P', index: 1 }],
    ['last onto first lands before it', 'chapter:C', 'chapter:A', { chapterId: 'C', partId: 'P', index: 0 }],
    ['onto a chapter of another part', 'chapter:A', 'chapter:D', { chapterId: 'A', partId: 'Q', index: 0 }],
    ['onto another part zone appends', 'chapter:D', 'part-drop:P', { chapterId: 'D', partId: 'P', index: 3 }],
    ['onto its own part zone appends', 'chapter:A', 'part-drop:P', { chapterId: 'A', partId: 'P', index: 2 }],
  ])('%s', (_, dragged, under, move) => {
    expect(chapterDropTarget(tree, dragged, under)).toEqual(move);
  });

  it.each([
    ['itself', 'chapter:A', 'chapter:A'],
    ['a scene', 'chapter:A', 'scene:a1'],
    ['a chapter zone', 'chapter:A', 'chapter-drop:B'],
    ['nothing', 'chapter:A', undefined],
    ['a dragged scene', 'scene:a1', 'chapter:B'],
  ])('gives none onto %s', (_, dragged, under) => {
    expect(chapterDropTarget(tree, dragged, under)).toBeNull();
  });
});

describe('drag label', () => {
  it.each([
    ['scene:a1', 'Scene a1'],
    ['chapter:A', 'Chapter A · 3 scenes'],
    ['chapter:B', 'Chapter B · 1 scene'],
    ['chapter:C', 'Chapter C · 0 scenes'],
    ['chapter-drop:A', null],
    ['scene:gone', null],
  ])('%s', (id, label) => {
    expect(dragLabel(tree, id)).toBe(label);
  });
});

describe('placing a row among its siblings', () => {
  const rows = [
    { id: 'x', order: 4 },
    { id: 'y', order: 9 },
    { id: 'z', order: 9 },
  ];
  it.each([
    [99, ['x', 'y', 'z', 'm']],
    [-5, ['m', 'x', 'y', 'z']],
    [1.7, ['x', 'm', 'y', 'z']],
    [Number.NaN, ['x', 'y', 'z', 'm']],
  ])('index %d clamps and renumbers 0 to n−1', (index, ids) => {
    const placed = placeAt(rows, { id: 'm', order: 0 }, index);
    expect(placed.map((r) => r.id)).toEqual(ids);
    expect(placed.map((r) => r.order)).toEqual([0, 1, 2, 3]);
  });

  it('a move to the same place still renumbers', () => {
    const placed = placeAt(rows, rows[1], 1);
    expect(placed.map((r) => [r.id, r.order])).toEqual([
      ['x', 0],
      ['y', 1],
      ['z', 2],
    ]);
  });
});

describe('binder collision', () => {
  const rect = (left: number, top: number, width: number, height: number): ClientRect => ({
    left,
    top,
    width,
    height,
    right: left + width,
    bottom: top + height,
  });
  // Chapter A's zone holds two rows and some empty space below them; chapter B's zone is further down.
  const rects = new Map<string, ClientRect>([
    ['chapter-drop:A', rect(0, 0, 200, 100)],
    ['scene:a1', rect(0, 0, 200, 30)],
    ['scene:a2', rect(0, 30, 200, 30)],
    ['chapter-drop:B', rect(0, 200, 200, 40)],
    ['chapter:A', rect(0, -30, 200, 30)],
    ['part-drop:P', rect(0, -40, 200, 300)],
    // A row hidden by the filter measures as nothing at the corner of the page.
    ['scene:hidden', rect(0, 0, 0, 0)],
  ]);
  const containers = [...rects.keys()].map((id) => ({ id }) as unknown as DroppableContainer);
  const collide = (dragged: string, pointer: { x: number; y: number } | null, dragRect = rect(500, 500, 200, 30)) =>
    binderCollision({
      active: { id: dragged } as never,
      collisionRect: dragRect,
      droppableRects: rects as never,
      droppableContainers: containers,
      pointerCoordinates: pointer,
    }).map((c) => c.id);

  it('a row under the pointer wins over the zone around it', () => {
    expect(collide('scene:a1', { x: 100, y: 40 })).toEqual(['scene:a2']);
  });

  it('the zone counts where no row is hit', () => {
    expect(collide('scene:a1', { x: 100, y: 80 })).toEqual(['chapter-drop:A']);
    expect(collide('scene:a1', { x: 100, y: 210 })).toEqual(['chapter-drop:B']);
  });

  it('a dragged chapter sees only chapters and part zones', () => {
    expect(collide('chapter:A', { x: 100, y: -10 })).toEqual(['chapter:A']);
    expect(collide('chapter:A', { x: 100, y: 150 })).toEqual(['part-drop:P']);
  });

  it('without the pointer, overlap decides, then the nearest centre', () => {
    expect(collide('scene:a1', null, rect(0, 35, 200, 30))).toEqual(['scene:a2']);
    expect(collide('scene:a1', null, rect(0, 1000, 200, 30))).toEqual(['scene:a2', 'scene:a1']);
  });

  it("reads the library's scrolled rectangles as they stand, also when their lists scroll apart", () => {
    // A rectangle measured at `raw`, whose sides now read `shift` further, as the library's do after a scroll.
    const scrolled = (raw: ClientRect, shift: number) => {
      const r = { width: raw.width, height: raw.height } as ClientRect & { rect: ClientRect };
      Object.defineProperty(r, 'rect', { value: raw, enumerable: false });
      for (const key of ['left', 'right'] as const) Object.defineProperty(r, key, { get: () => raw[key] });
      for (const key of ['top', 'bottom'] as const) Object.defineProperty(r, key, { get: () => raw[key] + shift });
      return r;
    };
    const run = (shiftFirst: number, shiftLast: number) =>
      binderCollision({
        active: { id: 'scene:x' } as never,
        collisionRect: rect(0, 0, 10, 10),
        droppableRects: new Map([
          ['scene:a', scrolled(rect(0, 100, 200, 30), shiftFirst)],
          ['scene:b', scrolled(rect(0, 130, 200, 30), shiftFirst)],
          ['scene:c', scrolled(rect(0, 160, 200, 30), shiftLast)],
        ]) as never,
        droppableContainers: ['scene:a', 'scene:b', 'scene:c'].map((id) => ({ id }) as unknown as DroppableContainer),
        pointerCoordinates: { x: 50, y: 95 },
      }).map((c) => c.id);
    // Scrolled up by 40 together: the pointer at 95 is over the second row, measured at 130.
    expect(run(-40, -40)).toEqual(['scene:b']);
    // The last list scrolled apart: each side is read from its own rectangle (c is now at 95..125).
    expect(run(0, -65)).toEqual(['scene:c']);
  });

  it('outside every rectangle the rows are ordered by distance, the zones and hidden rows left out', () => {
    expect(collide('scene:a1', { x: 900, y: 900 }, rect(0, 245, 200, 30))).toEqual(['scene:a2', 'scene:a1']);
    // Any other dragged kind considers every candidate: here only the part zone overlaps.
    expect(collide('chapter-drop:A', { x: 900, y: 900 }, rect(0, 245, 200, 30))).toEqual(['part-drop:P']);
  });
});

describe('drag announcements', () => {
  const said = manuscriptAnnouncements(() => tree);
  const event = (active: string, over: string | null) =>
    ({ active: { id: active }, over: over === null ? null : { id: over } }) as unknown as Parameters<NonNullable<typeof said.onDragEnd>>[0];
  it.each([
    ['scene:a1', 'scene:b1', "Scene 'Scene a1' moved to chapter 'Chapter B', position 1"],
    ['scene:a1', 'chapter-drop:C', "Scene 'Scene a1' moved to chapter 'Chapter C', position 1"],
    ['scene:a1', 'scene:a3', "Scene 'Scene a1' moved to chapter 'Chapter A', position 3"],
    ['chapter:A', 'part-drop:Q', "Chapter 'Chapter A' moved to part 'Q', position 2"],
    ['scene:a1', null, "Scene 'Scene a1' was put back where it was"],
    ['scene:a1', 'scene:a1', "Scene 'Scene a1' was put back where it was"],
  ])('%s dropped on %s: %s', (active, over, words) => {
    expect(said.onDragEnd(event(active, over))).toBe(words);
  });

  it('names what is picked up, and says nothing new while it is over its own row', () => {
    expect(said.onDragStart(event('scene:b1', null))).toBe("Picked up scene 'Scene b1'");
    expect(said.onDragOver(event('scene:b1', 'scene:b1'))).toBeUndefined();
    expect(said.onDragOver(event('scene:b1', 'scene:d1'))).toBe("Scene 'Scene b1' is over chapter 'Chapter D', position 1");
  });
});
