import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Block, Document } from '../compile';
import { packInWorker } from './packing';
import { jobAssembler, type PackJob, type PackPart } from './packWorker';

/** A worker that assembles what the page sends as the real one does, and answers with the blocks' texts. */
class FakeWorker {
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  static received: PackJob | null = null;
  static made = 0;
  static ended = 0;
  private receive = jobAssembler();
  constructor() {
    FakeWorker.made++;
    setTimeout(() => this.onmessage?.({ data: 'ready' } as MessageEvent), 0);
  }
  postMessage(part: PackPart) {
    const job = this.receive(structuredClone(part));
    if (!job) return;
    FakeWorker.received = job;
    const bytes = new TextEncoder().encode(job.document.blocks.map((b) => (b.type === 'paragraph' ? b.runs[0]!.text : b.type)).join('|'));
    setTimeout(() => this.onmessage?.({ data: { ok: true, bytes } } as MessageEvent), 0);
  }
  terminate() {
    FakeWorker.ended++;
  }
}

afterEach(() => vi.unstubAllGlobals());

describe('handing a job to the packing worker', () => {
  it.each([0, 1, 399, 400, 401, 2501])('a book of %i blocks arrives whole and in order', async (count) => {
    vi.stubGlobal('Worker', FakeWorker);
    const blocks: Block[] = Array.from({ length: count }, (_, i) => ({ type: 'paragraph', runs: [{ text: `p${i}` }] }));
    const document: Document = { title: 'T', author: 'A', blocks, wordCount: count, sceneCount: 1, chapterCount: 1 };
    const bytes = await packInWorker({ type: 'word', document, pictures: [] });
    expect(new TextDecoder().decode(bytes)).toBe(blocks.map((_, i) => `p${i}`).join('|'));
    expect(FakeWorker.received?.document).toEqual(document);
  });

  it('starts the worker while the job is still being made, and hands it over once made', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    FakeWorker.made = 0;
    let finish!: (job: PackJob) => void;
    const packed = packInWorker(new Promise<PackJob>((resolve) => (finish = resolve)));
    expect(FakeWorker.made).toBe(1);
    await new Promise((r) => setTimeout(r, 5));
    const document: Document = { title: 'T', author: 'A', blocks: [{ type: 'paragraph', runs: [{ text: 'late' }] }], wordCount: 1, sceneCount: 1, chapterCount: 1 };
    finish({ type: 'word', document, pictures: [] });
    expect(new TextDecoder().decode(await packed)).toBe('late');
  });

  it('fails with the reason, and ends the worker, when the job cannot be made', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    FakeWorker.ended = 0;
    await expect(packInWorker(Promise.reject(new Error('The pictures could not be read.')))).rejects.toThrow('The pictures could not be read.');
    expect(FakeWorker.ended).toBe(1);
  });
});
