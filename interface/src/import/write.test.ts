import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import Dexie from 'dexie';
import { closeDatabase, DATABASE_NAME } from '../db/database';
import * as repo from '../db/repository';
import * as matterRepo from '../matter/repository';
import { strToU8, zipSync } from 'fflate';
import { compileBook, defaultCompileSettings } from '../compile';
import { writeMarkdown } from '../export/markdown';
import { isWellFormed } from '../text/wellFormed';
import { readManuscriptBook } from './reader';
import { writeProvisionalProject } from './write';
import type { ImportedManuscript } from './types';

const scene = (title: string, text: string) => ({ title, content: JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] }), wordCount: 1 });

beforeEach(async () => {
  closeDatabase();
  await Dexie.delete(DATABASE_NAME);
});

describe('writing an import', () => {
  it('writes parts, chapters, scenes and front matter in order into a provisional project', async () => {
    const one = { title: 'One', scenes: [scene('Scene 1', 'a'), scene('Scene 2', 'b')] };
    const two = { title: 'Two', scenes: [scene('Scene 1', 'c')] };
    const three = { title: '', scenes: [scene('Scene 1', 'd')] };
    const book: ImportedManuscript = {
      title: 'The Salt Road',
      author: 'Mara Quill',
      matter: [{ title: 'Dedication', content: '' }, { title: 'Front matter', content: '' }],
      parts: [{ title: 'Part One', chapters: [one, two] }, { title: 'Part Two', chapters: [three] }],
      chapters: [one, two, three],
    };
    const id = await writeProvisionalProject(book);
    const project = (await repo.listProjects()).find((p) => p.id === id)!;
    expect([project.title, project.author, project.provisional]).toEqual(['The Salt Road', 'Mara Quill', true]);
    const tree = (await repo.loadManuscript(id))!;
    expect(tree.parts.map((p) => [p.title, p.chapters.map((c) => [c.title, c.order, c.scenes.map((s) => [s.title, s.order])])])).toEqual([
      ['Part One', [['One', 0, [['Scene 1', 0], ['Scene 2', 1]]], ['Two', 1, [['Scene 1', 0]]]]],
      ['Part Two', [['', 0, [['Scene 1', 0]]]]],
    ]);
    expect(tree.parts[0].chapters[0].scenes[1].content).toContain('"b"');
    const matter = (await matterRepo.listMatter(id)).sort((a, b) => a.order - b.order);
    expect(matter.map((m) => [m.title, m.position, m.order, m.kind])).toEqual([
      ['Dedication', 'front', 0, 'dedication'],
      ['Front matter', 'front', 1, undefined],
    ]);
  });

  it('a book that cannot be written leaves no project behind', async () => {
    const before = (await repo.listProjects()).length;
    const failing = vi.spyOn(repo, 'writeBookRows').mockRejectedValueOnce(new Error('disk full'));
    await expect(writeProvisionalProject({ title: 'X', author: '', matter: [], parts: [], chapters: [] })).rejects.toThrow('disk full');
    failing.mockRestore();
    expect((await repo.listProjects()).length).toBe(before);
  });
});

describe('a lone surrogate in a manuscript', () => {
  it('comes in as U+FFFD, so the printed book and its Markdown are well formed', async () => {
    const para = (text: string) => `<w:p><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p>`;
    const xml = `<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${para('Chapter One')}${para('Half &#xD800; a pair.')}</w:body></w:document>`;
    const { book } = await readManuscriptBook(zipSync({ 'word/document.xml': strToU8(xml) }), false);
    const id = await writeProvisionalProject(book);
    const printed = compileBook((await repo.loadManuscript(id))!, defaultCompileSettings(), []);
    const sent = JSON.stringify(printed);
    expect(sent).toContain('Half \ufffd a pair.');
    expect(sent).not.toMatch(/\\ud[89a-f]/i);
    const markdown = writeMarkdown(printed);
    expect(markdown).toContain('Half \ufffd a pair.');
    expect(isWellFormed(markdown)).toBe(true);
  });
});

