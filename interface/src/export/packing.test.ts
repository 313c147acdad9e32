import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Block, Document } from '../compile';
import { packInWorker } from './packing';
import { jobAssembler, type PackJob, type PackPart } from './packWorker';
import { fakeWorker, type FakeWorkerScript } from '../db/testWorker';

/** A worker that assembles what the page sends as the real one does, and answers with the blocks' texts. */
let received: PackJob | null = null;
const packer = (): FakeWorkerScript => {
  const receive = jobAssembler();
  return {
    answer: (part) => {
      const job = receive(part as PackPart);
      if (!job) return null;
      received = job;
      return new TextEncoder().encode(job.document.blocks.map((b) => (b.type === 'paragraph' ? b.runs[0]!.text : b.type)).join('|'));
    },
  };
};
let FakeWorker = fakeWorker(packer());
const useFake = (script: FakeWorkerScript = packer()) => {
  FakeWorker = fakeWorker(script);
  vi.stubGlobal('Worker', FakeWorker);
};

afterEach(() => vi.unstubAllGlobals());

describe('handing a job to the packing worker', () => {
  it.each([0, 1, 399, 400, 401, 2501])('a book of %i blocks arrives whole and in order', async (count) => {
    useFake();
    const blocks: Block[] = Array.from({ length: count }, (_, i) => ({ type: 'paragraph', runs: [{ text: `p${i}` }] }));
    const document: Document = { title: 'T', author: 'A', blocks, wordCount: count, sceneCount: 1, chapterCount: 1 };
    const bytes = await packInWorker({ type: 'word', document, pictures: [] });
    expect(new TextDecoder().decode(bytes)).toBe(blocks.map((_, i) => `p${i}`).join('|'));
    expect(received?.document).toEqual(document);
  });

  it('starts the worker while the job is still being made, and hands it over once made', async () => {
    useFake();
    let finish!: (job: PackJob) => void;
    const packed = packInWorker(new Promise<PackJob>((resolve) => (finish = resolve)));
    expect(FakeWorker.made).toBe(1);
    await new Promise((r) => setTimeout(r, 5));
    const document: Document = { title: 'T', author: 'A', blocks: [{ type: 'paragraph', runs: [{ text: 'late' }] }], wordCount: 1, sceneCount: 1, chapterCount: 1 };
    finish({ type: 'word', document, pictures: [] });
    expect(new TextDecoder().decode(await packed)).toBe('late');
  });

  it('fails with the reason, and ends the worker, when the job cannot be made', async () => {
    useFake();
    await expect(packInWorker(Promise.reject(new Error('The pictures could not be read.')))).rejects.toThrow('The pictures could not be read.');
    expect(FakeWorker.ended).toBe(1);
  });

  const small: Document = { title: 'T', author: 'A', blocks: [{ type: 'paragraph', runs: [{ text: 'one' }] }], wordCount: 1, sceneCount: 1, chapterCount: 1 };

  it.each<[string, FakeWorkerScript]>([
    ['dies while packing', { ...packer(), dieOn: (part) => (part as PackPart).part === 'end' && 'error' }],
    ['sends an answer that cannot be read', { ...packer(), dieOn: (part) => (part as PackPart).part === 'job' && 'messageerror' }],
  ])('fails with the export\'s own words when the worker %s, and ends it', async (_case, script) => {
    useFake(script);
    await expect(packInWorker({ type: 'word', document: small, pictures: [] })).rejects.toThrow('The export stopped.');
    expect(FakeWorker.ended).toBe(FakeWorker.made);
  });

  it.each<['never runs' | 'throws']>([['never runs'], ['throws']])('packs on the page when the worker %s', async (start) => {
    useFake({ ...packer(), start });
    const bytes = await packInWorker({ type: 'word', document: small, pictures: [] });
    // A real Word package, made on the page, not the fake's text.
    expect([...bytes.slice(0, 2)]).toEqual([0x50, 0x4b]);
  });
});
