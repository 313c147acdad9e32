import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeWorker, type FakeWorkerClass, type FakeWorkerScript } from '../db/testWorker';

// The page's own run of a job, to tell which side did it.
const onPage = vi.fn(async () => 'page');
vi.mock('./replaceWorker', () => ({ runJob: onPage }));

const inWorker: FakeWorkerScript = { answer: () => ({ value: 'worker' }) };
const job = (replacement: unknown = 'Fullerton') => ({ projectId: 'p', pattern: /Northanger/gu, replacement, options: { prose: true, titles: true, synopses: true } });

let FakeWorker: FakeWorkerClass;
async function frontDoor(script: FakeWorkerScript) {
  vi.resetModules();
  FakeWorker = fakeWorker(script);
  vi.stubGlobal('Worker', FakeWorker);
  return import('./replaceOffPage');
}

afterEach(() => {
  vi.unstubAllGlobals();
  onPage.mockClear();
});

describe('replacing off the page', () => {
  it.each<[string, FakeWorkerScript, string]>([
    ['the worker answers', inWorker, 'worker'],
    ['its script never runs: the page does the job', { ...inWorker, start: 'never runs' }, 'page'],
    ['it cannot start: the page does the job', { ...inWorker, start: 'throws' }, 'page'],
    ['it cannot open the database: the page does the job', { answer: () => ({ unavailable: 'no database' }) }, 'page'],
  ])('%s', async (_, script, side) => {
    const { replaceOffPage } = await frontDoor(script);
    const j = job();
    expect(await replaceOffPage(j.projectId, j.pattern, j.replacement as string, j.options)).toBe(side);
    expect(onPage).toHaveBeenCalledTimes(side === 'page' ? 1 : 0);
    // Once the worker could not, later jobs go to the page without starting another.
    if (side === 'page') {
      expect(await replaceOffPage(j.projectId, j.pattern, j.replacement as string, j.options)).toBe('page');
      expect(FakeWorker.made).toBeLessThanOrEqual(1);
    }
  });

  it.each<[string, FakeWorkerScript, string]>([
    ['dies with a reason', { ...inWorker, dieOn: () => 'error', message: 'out of memory' }, 'out of memory'],
    ['dies without one', { ...inWorker, dieOn: () => 'error' }, 'The replace stopped.'],
    ['sends an answer that cannot be read', { ...inWorker, dieOn: () => 'messageerror' }, 'The replace stopped.'],
  ])('a job the worker took and lost (it %s) fails with the reason, is not done again on the page, and the next job has a worker', async (_, script, message) => {
    const { replaceOffPage } = await frontDoor(script);
    const j = job();
    await expect(replaceOffPage(j.projectId, j.pattern, 'Fullerton', j.options)).rejects.toThrow(message);
    expect(onPage).not.toHaveBeenCalled();
    FakeWorker.script = inWorker;
    expect(await replaceOffPage(j.projectId, j.pattern, 'Fullerton', j.options)).toBe('worker');
    expect(FakeWorker.made).toBe(2);
  });

  it('a replacement made from each match stays on the page', async () => {
    const { replaceOffPage } = await frontDoor(inWorker);
    const j = job((found: string) => found.toUpperCase());
    expect(await replaceOffPage(j.projectId, j.pattern, j.replacement as (s: string) => string, j.options)).toBe('page');
    expect(FakeWorker.made).toBe(0);
  });
});
