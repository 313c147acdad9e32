// The compiled manuscript is what the typesetter reads: the fixture book must pass its reader whole.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { compileBook, compileSettingsFor, defaultBookContent, defaultCompileSettings, type Document } from '.';
import { FIXTURE_EXCLUDED, fixtureBook } from './fixture';

const build = process.env.TESSALIND_BUILD ?? resolve(import.meta.dirname, '../../../build');
const tool = join(build, 'typeset', 'typeset-tool');

function readByEngine(doc: Document): { status: number; out: string } {
  const dir = mkdtempSync(join(tmpdir(), 'tessalind-compile-'));
  try {
    const file = join(dir, 'book.json');
    writeFileSync(file, JSON.stringify(doc));
    try {
      return { status: 0, out: execFileSync(tool, ['doc', file], { encoding: 'utf8' }) };
    } catch (e) {
      const err = e as { status: number; stdout: string };
      return { status: err.status, out: err.stdout };
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe.skipIf(!existsSync(tool))('the engine reads the compiled book', () => {
  it.each([
    ['manuscript', { ...defaultCompileSettings(), excludedChapterIds: FIXTURE_EXCLUDED, skipStatuses: ['todo'] }],
    ['synopses', { ...defaultCompileSettings(), useSynopses: true, sceneSeparator: '' }],
    ['print', compileSettingsFor(defaultBookContent(), 'print')],
  ])('%s', (_, settings) => {
    const { tree, matter } = fixtureBook();
    const doc = compileBook(tree, settings, matter);
    const { status, out } = readByEngine(doc);
    expect(out).not.toMatch(/^document|missing field|unknown variant|invalid/);
    expect(status).toBe(0);
    const read = JSON.parse(out) as { blocks: { type: string }[]; wordCount: number; title: string };
    expect(read.blocks.map((b) => b.type)).toEqual(doc.blocks.map((b) => b.type));
    expect([read.title, read.wordCount]).toEqual([doc.title, doc.wordCount]);
  });
});
