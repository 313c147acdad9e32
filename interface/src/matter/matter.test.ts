import 'fake-indexeddb/auto';
import { describe, expect, it } from 'vitest';
import * as snapshotsRepo from '../snapshots/repository';
import { contentText } from '../db/text';
import { freshStore } from '../app/testing';
import { copyrightPageContent, matterIncluded, matterKind, matterKindHint } from './kinds';

describe('kind of a page', () => {
  it.each([
    ['Dedication', 'dedication'],
    ['  dedication  ', 'dedication'],
    ['Dedication to my mother', 'dedication'],
    ['DEDICATION', 'dedication'],
    ['Dedications', undefined],
    ['My dedication', undefined],
    ['Acknowledgments', 'acknowledgements'],
    ['About the author of this book', 'aboutAuthor'],
    ['Blank', undefined],
    ['Blank page', 'blank'],
    ['Prologue note', 'prologueNote'],
    ['Also by Mara Quill', 'alsoBy'],
  ])('%j gives %s', (title, kind) => {
    expect(matterKind({ title })).toBe(kind);
  });

  it('a stored kind wins over the title, and a page without one gets the hint of the numbered pages', () => {
    expect(matterKind({ title: 'Foreword', kind: 'copyright' })).toBe('copyright');
    expect(matterKindHint(undefined)).toBe('Numbered, and listed in the contents when it follows the story.');
    expect(matterKindHint('blank')).toMatch(/^Prints nothing at all/);
  });

  it.each([
    [{ included: true }, [true, true, true]],
    [{ included: true, includeIn: 'print' as const }, [true, false, true]],
    [{ included: true, includeIn: 'ebook' as const }, [true, true, false]],
    [{ included: false, includeIn: 'print' as const }, [false, false, false]],
  ])('%j takes part in manuscript, ebook, print: %j', (page, expected) => {
    expect((['manuscript', 'ebook', 'print'] as const).map((t) => matterIncluded(page, t))).toEqual(expected);
  });
});

describe('copyright page', () => {
  it('holds nine paragraphs with the title, the year and the author', () => {
    const doc = copyrightPageContent({ title: ' The salt road ', author: ' Mara Quill ' }, 2031);
    expect(doc.content).toHaveLength(9);
    expect(doc.content![0]).toEqual({ type: 'paragraph', content: [{ type: 'text', text: 'The salt road' }] });
    expect(doc.content![1].content![0].text).toBe('Copyright © 2031 Mara Quill');
    expect([2, 4, 6].map((i) => doc.content![i])).toEqual([{ type: 'paragraph' }, { type: 'paragraph' }, { type: 'paragraph' }]);
    expect(doc.content![8].content![0].text).toBe('ISBN 000-0-0000000-0-0');
  });

  it('falls back to "Title" and "Author name" when they are blank', () => {
    const doc = copyrightPageContent({ title: '  ', author: '' }, 2031);
    expect(doc.content![0].content![0].text).toBe('Title');
    expect(doc.content![1].content![0].text).toBe('Copyright © 2031 Author name');
  });
});

describe('matter pages in the store', () => {
  const { state } = freshStore();

  it('a new copyright page starts with its text and keeps its kind when renamed', async () => {
    await state().newProject('Book');
    await state().addMatter('front', 'Copyright');
    const page = state().matter[0];
    expect(state().selectedMatterId).toBe(page.id);
    expect(page.kind).toBe('copyright');
    expect(contentText(page.content)).toContain(`Copyright © ${new Date().getFullYear()} Author name`);
    await state().patchMatter(page.id, { title: 'Foreword' });
    expect(matterKind(state().matter[0])).toBe('copyright');
    await state().patchMatter(page.id, { kind: undefined });
    expect(state().matter[0].kind).toBeUndefined();
    expect(matterKind(state().matter[0])).toBe('foreword');
  });

  it('other pages start empty; deleting one and undoing brings it back without its copies', async () => {
    await state().newProject('Book');
    await state().addMatter('back', 'Afterword');
    const page = state().matter[0];
    expect(page.content).toBe('');
    await state().takeSnapshot();
    await state().removeMatter(page.id);
    expect(state().selectedMatterId).toBeNull();
    expect(await snapshotsRepo.listSnapshots(page.id)).toEqual([]);
    await state().undo();
    expect(state().notice).toBe('Undid deleting "Afterword"');
    expect(state().matter.map((m) => m.title)).toEqual(['Afterword']);
    expect(await snapshotsRepo.listSnapshots(page.id)).toEqual([]);
  });
});
