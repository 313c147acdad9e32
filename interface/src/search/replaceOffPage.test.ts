import { afterEach, describe, expect, it, vi } from 'vitest';

// The page's own run of a job, to tell which side did it.
const onPage = vi.fn(async () => 'page');
vi.mock('./replaceWorker', () => ({ runJob: onPage }));

type Script = (worker: FakeWorker, message?: { id: number }) => void;

/** A worker that does what the case says when it starts and when it is handed a job. */
class FakeWorker {
  static started = 0;
  static onStart: Script = () => {};
  static onJob: Script = () => {};
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: ((e: { message: string; preventDefault: () => void }) => void) | null = null;
  constructor() {
    FakeWorker.started++;
    queueMicrotask(() => FakeWorker.onStart(this));
  }
  postMessage(message: { id: number }) {
    queueMicrotask(() => FakeWorker.onJob(this, message));
  }
  reply(data: unknown) {
    this.onmessage?.({ data });
  }
  fail(message: string) {
    this.onerror?.({ message, preventDefault: () => {} });
  }
  terminate() {}
}

const ready: Script = (w) => w.reply('ready');
const job = (replacement: unknown = 'Fullerton') => ({ projectId: 'p', pattern: /Northanger/gu, replacement, options: { prose: true, titles: true, synopses: true } });

async function frontDoor() {
  vi.resetModules();
  vi.stubGlobal('Worker', FakeWorker);
  return import('./replaceOffPage');
}

afterEach(() => {
  vi.unstubAllGlobals();
  onPage.mockClear();
  FakeWorker.started = 0;
});

describe('replacing off the page', () => {
  it.each<[string, Script, Script, string]>([
    ['the worker answers', ready, (w, m) => w.reply({ id: m!.id, ok: true, value: 'worker' }), 'worker'],
    ['its script never runs: the page does the job', (w) => w.fail('no module workers here'), () => {}, 'page'],
    ['it cannot open the database: the page does the job', ready, (w, m) => w.reply({ id: m!.id, ok: false, error: 'no database', unavailable: true }), 'page'],
  ])('%s', async (_, onStart, onJob, side) => {
    FakeWorker.onStart = onStart;
    FakeWorker.onJob = onJob;
    const { replaceOffPage } = await frontDoor();
    const j = job();
    expect(await replaceOffPage(j.projectId, j.pattern, j.replacement as string, j.options)).toBe(side);
    expect(onPage).toHaveBeenCalledTimes(side === 'page' ? 1 : 0);
    // Once the worker could not, later jobs go to the page without starting another.
    if (side === 'page') {
      expect(await replaceOffPage(j.projectId, j.pattern, j.replacement as string, j.options)).toBe('page');
      expect(FakeWorker.started).toBe(1);
    }
  });

  it('a job the worker took and lost fails with the reason and is not done again on the page', async () => {
    FakeWorker.onStart = ready;
    FakeWorker.onJob = (w) => w.fail('out of memory');
    const { replaceOffPage } = await frontDoor();
    const j = job();
    await expect(replaceOffPage(j.projectId, j.pattern, 'Fullerton', j.options)).rejects.toThrow('out of memory');
    expect(onPage).not.toHaveBeenCalled();
  });

  it('a replacement made from each match stays on the page', async () => {
    FakeWorker.onStart = ready;
    const { replaceOffPage } = await frontDoor();
    const j = job((found: string) => found.toUpperCase());
    expect(await replaceOffPage(j.projectId, j.pattern, j.replacement as (s: string) => string, j.options)).toBe('page');
    expect(FakeWorker.started).toBe(0);
  });
});
