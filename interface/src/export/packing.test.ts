import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Block, Document } from '../compile';
import { packInWorker } from './packing';
import { jobAssembler, type PackJob, type PackPart } from './packWorker';

/** A worker that assembles what the page sends as the real one does, and answers with the blocks' texts. */
class FakeWorker {
  onmessage: ((e: MessageEvent) => void) | null = null;
  onerror: ((e: ErrorEvent) => void) | null = null;
  static received: PackJob | null = null;
  private receive = jobAssembler();
  constructor() {
    setTimeout(() => this.onmessage?.({ data: 'ready' } as MessageEvent), 0);
  }
  postMessage(part: PackPart) {
    const job = this.receive(structuredClone(part));
    if (!job) return;
    FakeWorker.received = job;
    const bytes = new TextEncoder().encode(job.document.blocks.map((b) => (b.type === 'paragraph' ? b.runs[0]!.text : b.type)).join('|'));
    setTimeout(() => this.onmessage?.({ data: { ok: true, bytes } } as MessageEvent), 0);
  }
  terminate() {}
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
});
