// @vitest-environment jsdom
// Rich text nested past the limit, by every way it comes in (a project file, rows already stored, a paste,
// an import), for every kind of stored text: refused with the message, or kept as its words, and never
// handed to code that walks it by recursion.
import 'fake-indexeddb/auto';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import Dexie from 'dexie';
import { Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { Packer, Document, Paragraph, TextRun } from 'docx';
import { strToU8, unzipSync, zipSync } from 'fflate';
import { closeDatabase, database, DATABASE_NAME, keepFlattenedRows } from '../db/database';
import { MOST_NESTING, TOO_DEEP, TOO_DEEP_PASTE, contentTooDeep, flattenContent, jsonDeeperThan } from '../db/nesting';
import { contentText, documentText, mentionedEntityIds } from '../db/text';
import * as repo from '../db/repository';
import * as matterRepo from '../matter/repository';
import * as notesRepo from '../notes/repository';
import { listSnapshots } from '../snapshots/repository';
import { readProjectFile, readProjectFileOffPage } from './projectFile';
import { readBook } from '../import/worker';
import { readWordManuscript } from '../import/word';
import { ShallowPaste } from '../editor/extensions/shallowPaste';
import { contentToBlocks } from '../compile';
import { spellText } from '../spell/check';

beforeEach(async () => {
  closeDatabase();
  await Dexie.delete(DATABASE_NAME);
});
afterEach(() => closeDatabase());

/** A document whose words sit inside `levels` quotes, written as text: no engine could stringify it. */
function quoted(levels: number, words = 'deepest words'): string {
  const open = '{"type":"blockquote","content":['.repeat(levels);
  const close = ']}'.repeat(levels);
  return `{"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":"before"}]},${open}{"type":"paragraph","content":[{"type":"text","text":"${words}","marks":[{"type":"italic"}]}]}${close}]}`;
}

const DEEP = 50_000;
/** The deepest quoting the limit keeps: each quote nests two levels, and the paragraph, text and mark six. */
const DEEPEST_KEPT = Math.floor((MOST_NESTING - 7) / 2);

const ids = { project: 'p1', part: 'pa', chapter: 'ch', scene: 'sc', matter: 'mt', note: 'nt', snapshot: 'sn' };
const rows = (content: { scene?: string; matter?: string; note?: string; snapshot?: string }) => ({
  project: { id: ids.project, title: 'Salt', author: '', targetWords: 1000, createdAt: 1, updatedAt: 2 },
  parts: [{ id: ids.part, projectId: ids.project, title: 'One', order: 0, targetWords: 0 }],
  chapters: [{ id: ids.chapter, projectId: ids.project, partId: ids.part, title: 'Ch', order: 0, targetWords: 0, numbered: true }],
  scenes: [{ id: ids.scene, projectId: ids.project, chapterId: ids.chapter, title: 'Sc', synopsis: '', content: content.scene ?? '', status: 'todo', pov: '', wordCount: 0, order: 0, updatedAt: 3 }],
  matter: [{ id: ids.matter, projectId: ids.project, position: 'front', title: 'Foreword', content: content.matter ?? '', order: 0, included: true, updatedAt: 3 }],
  notes: [{ id: ids.note, projectId: ids.project, title: 'Note', content: content.note ?? '', order: 0, updatedAt: 3 }],
  snapshots: [{ id: ids.snapshot, projectId: ids.project, targetId: ids.scene, targetKind: 'scene', targetTitle: 'Sc', label: 'Copy 1', auto: false, content: content.snapshot ?? '', wordCount: 0, takenAt: 4 }],
});

const KINDS = ['scene', 'matter', 'note', 'snapshot'] as const;
type Kind = (typeof KINDS)[number];

/** The stored text of each kind as the program's own readers give it. */
const readBack: Record<Kind, () => Promise<string | undefined>> = {
  scene: async () => (await repo.loadManuscript(ids.project))?.parts[0].chapters[0].scenes[0].content,
  matter: async () => (await matterRepo.listMatter(ids.project))[0]?.content,
  note: async () => (await notesRepo.listNotes(ids.project))[0]?.content,
  snapshot: async () => (await listSnapshots(ids.scene))[0]?.content,
};

/** The recursive walkers that every text meets later: word counts, mentions, compile, spell check. */
function walkEverything(content: string): string {
  documentText(JSON.parse(content));
  mentionedEntityIds(content);
  contentToBlocks(content);
  spellText(content);
  return contentText(content);
}

describe('measuring nesting', () => {
  it.each([
    ['brackets inside strings do not count', `{"a":"${'['.repeat(1000)}"}`, false],
    ['escaped quotes keep the string open', `{"a":"\\"${'{'.repeat(1000)}"}`, false],
    ['arrays', `${'['.repeat(MOST_NESTING + 1)}${']'.repeat(MOST_NESTING + 1)}`, true],
    ['exactly the limit', `${'['.repeat(MOST_NESTING)}${']'.repeat(MOST_NESTING)}`, false],
    ['a deep document', quoted(DEEP), true],
    ['the deepest quoting kept', quoted(DEEPEST_KEPT), false],
    ['one quote more', quoted(DEEPEST_KEPT + 1), true],
  ])('%s', (_case, text, deep) => {
    expect(jsonDeeperThan(text)).toBe(deep);
  });

  it('plain text is never nested, whatever brackets it holds', () => {
    expect(contentTooDeep(`A line of ${'['.repeat(1000)} brackets`)).toBe(false);
    expect(contentTooDeep(quoted(DEEP))).toBe(true);
  });

  it('a flattened document keeps every word in order, its marks and pictures, and fits the limit', () => {
    const picture = '{"type":"image","attrs":{"src":"a.png","alt":"A"}}';
    const deep = quoted(DEEP).replace('{"type":"paragraph","content":[{"type":"text","text":"deepest', `${picture},{"type":"paragraph","content":[{"type":"text","text":"deepest`);
    const flat = flattenContent(deep);
    expect(jsonDeeperThan(flat)).toBe(false);
    expect(JSON.parse(flat).content).toEqual([
      { type: 'paragraph', content: [{ type: 'text', text: 'before' }] },
      JSON.parse(picture),
      { type: 'paragraph', content: [{ type: 'text', text: 'deepest words', marks: [{ type: 'italic' }] }] },
    ]);
    // The picture ends a line of its own.
    expect(walkEverything(flat)).toBe('before\n\ndeepest words\n');
  });
});

describe('every way nested text comes in, for every kind of stored text', () => {
  it.each(KINDS)('a project file with %s content nested 50,000 levels is refused with the message', async (kind) => {
    const text = JSON.stringify({ format: 'novel-app-backup', version: 5, exportedAt: '', ...rows({ [kind]: '{}' }) }).replace('"content":"{}"', `"content":${JSON.stringify(quoted(DEEP))}`);
    expect(() => readProjectFile(text)).toThrow(TOO_DEEP);
    await expect(readProjectFileOffPage(text)).rejects.toThrow(TOO_DEEP);
  });

  it('a project file refuses deep JSON in any string of any row, and opens the deepest quoting kept', () => {
    const file = (extra: object) => JSON.stringify({ format: 'novel-app-backup', version: 5, exportedAt: '', ...rows({}), ...extra });
    const entity = (summary: string) => ({ entities: [{ id: 'e', projectId: ids.project, name: 'Ann', summary }] });
    expect(() => readProjectFile(file(entity(quoted(DEEP))))).toThrow(TOO_DEEP);
    const kept = readProjectFile(JSON.stringify({ format: 'novel-app-backup', version: 5, exportedAt: '', ...rows({ scene: quoted(DEEPEST_KEPT), note: quoted(DEEPEST_KEPT) }) }));
    expect(kept.scenes[0].content).toBe(quoted(DEEPEST_KEPT));
    expect(walkEverything(kept.notes[0].content)).toContain('deepest words');
  });

  it.each(KINDS)('%s content nested 50,000 levels already in the database reads back flattened, words kept, and is stored so', async (kind) => {
    const db = database();
    const r = rows({ [kind]: quoted(DEEP) });
    await db.projects.add(r.project as never);
    await db.parts.bulkAdd(r.parts as never);
    await db.chapters.bulkAdd(r.chapters as never);
    await db.scenes.bulkAdd(r.scenes as never);
    await db.matter.bulkAdd(r.matter as never);
    await db.notes.bulkAdd(r.notes as never);
    await db.snapshots.bulkAdd(r.snapshots as never);

    const content = (await readBack[kind]())!;
    expect(jsonDeeperThan(content)).toBe(false);
    expect(walkEverything(content)).toBe('before\ndeepest words\n');
    // Every reader of the table gets the same, even one that reads the rows itself.
    const table = { scene: db.scenes, matter: db.matter, note: db.notes, snapshot: db.snapshots }[kind];
    expect(jsonDeeperThan(((await table.toArray())[0] as { content: string }).content)).toBe(false);

    expect(await keepFlattenedRows()).toBeGreaterThanOrEqual(1);
    const raw = (await table.toCollection().raw().toArray())[0] as { content: string };
    expect(raw.content).toBe(content);
    expect(await keepFlattenedRows()).toBe(0);
  });

  describe('a paste', () => {
    let editor: Editor | undefined;
    afterEach(() => editor?.destroy());

    const make = (onRefused: (m: string) => void) => {
      // The page's clipboard event, which the test's document lacks.
      vi.stubGlobal('ClipboardEvent', class extends Event {});
      editor = new Editor({ extensions: [StarterKit, ShallowPaste.configure({ onRefused })], content: '<p>kept</p>' });
      return editor;
    };
    const quotes = (n: number) => `${'<blockquote>'.repeat(n)}<p>pasted</p>${'</blockquote>'.repeat(n)}`;

    // The one editor shows scenes, matter pages and notes alike, so one table covers every kind.
    it.each([
      ['HTML nested 300 quotes', quotes(300), true],
      ['HTML nested the deepest the document keeps', quotes(DEEPEST_KEPT - 2), false],
      ['an editor slice nested 300 quotes', `<div data-pm-slice="0 0 []">${quotes(300)}</div>`, true],
    ])('%s', (_case, html, refused) => {
      const onRefused = vi.fn();
      const ed = make(onRefused);
      ed.view.pasteHTML(html);
      expect(onRefused.mock.calls).toEqual(refused ? [[TOO_DEEP_PASTE]] : []);
      expect(ed.getText()).toContain(refused ? 'kept' : 'pasted');
      if (refused) expect(ed.getText()).not.toContain('pasted');
      expect(jsonDeeperThan(JSON.stringify(ed.getJSON()))).toBe(false);
    });
  });

  it('wrapping from the keyboard stops at the limit; the text stays where it was', () => {
    const ed = new Editor({ extensions: [StarterKit, ShallowPaste], content: '<p>wrapped</p>' });
    try {
      for (let i = 0; i < 300; i++) ed.commands.wrapIn('blockquote');
      const json = JSON.stringify(ed.getJSON());
      expect(jsonDeeperThan(json)).toBe(false);
      expect(jsonDeeperThan(json, MOST_NESTING - 4)).toBe(true);
      expect(ed.getText().trim()).toBe('wrapped');
    } finally {
      ed.destroy();
    }
  });

  describe('an import', () => {
    it('Markdown nested 50,000 quotes and list levels comes in as shallow scenes with every word', async () => {
      const text = `# One\n\n${'>'.repeat(DEEP)} quoted words\n\n${'  '.repeat(DEEP)}- listed words\n`;
      const { book } = await readBook({ bytes: strToU8(text), markdown: true });
      const contents = [...book.parts.flatMap((p) => p.chapters.flatMap((c) => c.scenes.map((s) => s.content)))];
      const all = contents.map(walkEverything).join('');
      expect(contents.every((c) => !jsonDeeperThan(c))).toBe(true);
      expect(all).toContain('quoted words');
      expect(all).toContain('listed words');
    });

    it('a Word file nested past the limit is refused with the message; one nested within it is read', async () => {
      const docx = new Uint8Array(await Packer.toArrayBuffer(new Document({ sections: [{ children: [new Paragraph({ children: [new TextRun('Held words')] })] }] })));
      const nestedIn = (levels: number) => {
        const parts = unzipSync(docx);
        const xml = new TextDecoder().decode(parts['word/document.xml']);
        const body = /<w:body>([\s\S]*)<\/w:body>/.exec(xml)!;
        const wrapped = `${'<w:customXml w:element="x">'.repeat(levels)}${body[1].replace(/<w:sectPr[\s\S]*<\/w:sectPr>/, '')}${'</w:customXml>'.repeat(levels)}`;
        parts['word/document.xml'] = strToU8(xml.replace(body[1], wrapped));
        return zipSync(parts);
      };
      await expect(readWordManuscript(nestedIn(DEEP))).rejects.toThrow(TOO_DEEP);
      const read = await readWordManuscript(nestedIn(40));
      expect(read.paragraphs.map((p) => p.text)).toEqual(['Held words']);
    });
  });
});
