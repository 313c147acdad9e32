// The Word package as real readers see it: mammoth (a .docx to HTML converter) and LibreOffice,
// which lays it out as PDF pages.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import mammoth from 'mammoth';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { compileBook, defaultCompileSettings } from '../compile';
import { FIXTURE_EXCLUDED, FIXTURE_PICTURE, fixtureBook } from '../compile/fixture';
import { prepareWordPictures } from './pictures';
import { solidPng } from './testPicture';
import { writeWordDocument } from './word';
import { budget } from '../testBudget';

async function fixtureDocx(): Promise<Uint8Array> {
  const { tree, matter } = fixtureBook();
  const doc = compileBook(tree, { ...defaultCompileSettings(), excludedChapterIds: FIXTURE_EXCLUDED, skipStatuses: ['todo'] }, matter);
  const png = solidPng(300, 200);
  const pictures = await prepareWordPictures(doc, {
    bytes: async (name) => (name === FIXTURE_PICTURE ? png : undefined),
    size: async () => ({ width: 300, height: 200 }),
    narrow: async (bytes) => bytes,
  });
  return writeWordDocument(doc, pictures);
}

let docx: Uint8Array;
let dir: string;
beforeAll(async () => {
  docx = await fixtureDocx();
  dir = mkdtempSync(join(tmpdir(), 'tessalind-word-'));
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));

describe('the Word export read back', () => {
  it('mammoth finds headings, italics, links, scene breaks and the picture', async () => {
    const { value: html, messages } = await mammoth.convertToHtml({ buffer: Buffer.from(docx) });
    expect(messages.filter((m) => m.type === 'error')).toEqual([]);
    for (const part of [
      '<strong>The Long Way Home</strong>',
      '<strong>Chapter 1</strong>',
      '<p>The Map</p>',
      '<strong>Departure</strong>',
      '<em>not</em>',
      '<strong>good</strong>',
      '<p>#</p>',
      '<a href="https://example.org/a b">the archive</a>',
      '<li>first</li>',
      '<strong>A heading inside</strong>',
    ]) expect(html).toContain(part);
    expect(html.match(/<img [^>]*src="data:image\/png;base64,/g)).toHaveLength(2);
  });

  const soffice = ['/usr/bin/soffice', '/usr/bin/libreoffice'].find(existsSync);
  it.skipIf(!soffice)('LibreOffice lays it out with the running head, the text, italics and the picture', () => {
    const file = join(dir, 'book.docx');
    writeFileSync(file, docx);
    execFileSync(soffice!, [`-env:UserInstallation=file://${join(dir, 'profile')}`, '--headless', '--convert-to', 'pdf', '--outdir', dir, file], {
      stdio: 'pipe',
      timeout: budget(120_000),
    });
    const pdf = join(dir, 'book.pdf');
    expect(readFileSync(pdf).subarray(0, 5).toString()).toBe('%PDF-');
    const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    for (const part of ['Smith / THE LONG WAY HOME / 1', 'Smith / THE LONG WAY HOME / 2', 'Chapter 1', 'The Map', 'It was not a good day.', 'Roses are red,', 'Chapter 3', 'About the author']) {
      expect(text).toContain(part);
    }
    expect(text).toMatch(/^\s*#\s*$/m);
    // The title page stands alone; chapter one starts on a later page.
    const pages = text.split('\f');
    expect(pages[0]).toContain('The Long Way Home');
    expect(pages[0]).not.toContain('Chapter 1');
    const images = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' }).trim().split('\n').slice(2);
    expect(images.length).toBeGreaterThanOrEqual(2);
    expect(execFileSync('pdffonts', [pdf], { encoding: 'utf8' })).toMatch(/Italic|Oblique/);
  }, budget(150_000));

  it.skipIf(!soffice)('LibreOffice opens a book whose title and text held characters XML forbids', async () => {
    const { tree, matter } = fixtureBook();
    const doc = compileBook(tree, { ...defaultCompileSettings(), excludedChapterIds: FIXTURE_EXCLUDED, skipStatuses: ['todo'] }, matter);
    doc.title = 'The Long\uFFFE Way\uFFFF Home';
    doc.blocks.push({ type: 'paragraph', runs: [{ text: 'Odd\uFFFE end.' }] });
    const file = join(dir, 'odd.docx');
    writeFileSync(file, await writeWordDocument(doc));
    execFileSync(soffice!, [`-env:UserInstallation=file://${join(dir, 'profile')}`, '--headless', '--convert-to', 'pdf', '--outdir', dir, file], { stdio: 'pipe', timeout: budget(120_000) });
    const text = execFileSync('pdftotext', ['-layout', join(dir, 'odd.pdf'), '-'], { encoding: 'utf8' });
    expect(text).toContain('Smith / THE LONG WAY HOME / 1');
    expect(text).toContain('Odd end.');
  }, budget(150_000));
});
