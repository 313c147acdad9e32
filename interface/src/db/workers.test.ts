import { afterEach, describe, expect, it, vi } from 'vitest';
import { WorkerStopped, answerRequests, workerClient } from './workers';
import { fakeWorker, type FakeWorkerScript } from './testWorker';

afterEach(() => vi.unstubAllGlobals());

const echo = (request: unknown) => {
  if (request === 'bad') throw new Error('That request is bad.');
  return `answer to ${String(request)}`;
};

function clientOver(script: FakeWorkerScript, options: { once?: boolean; idleMs?: number } = {}) {
  const Fake = fakeWorker(script);
  const client = workerClient<string, string>({ start: () => new Fake(''), stopped: 'The work stopped.', ...options });
  return { Fake, client };
}

describe('the worker client', () => {
  it('answers each request, a failed one with its own message, and keeps one worker for them all', async () => {
    const { Fake, client } = clientOver({ answer: echo });
    const answers = await Promise.allSettled([client.ask('a'), client.ask('bad'), client.ask('c')]);
    expect(answers.map((a) => (a.status === 'fulfilled' ? a.value : (a.reason as Error).message))).toEqual(['answer to a', 'That request is bad.', 'answer to c']);
    expect(Fake.made).toBe(1);
    expect(client.waiting).toBe(0);
  });

  // Every way a worker dies: each waiting request fails (none waits for ever), saying whether its
  // script ran; the next request starts a new worker and is answered.
  it.each<[string, FakeWorkerScript, boolean]>([
    ['an uncaught error mid-request', { answer: echo, dieOn: (r) => r === 'dies' && 'error' }, true],
    ['an answer that cannot be read', { answer: echo, dieOn: (r) => r === 'dies' && 'messageerror' }, true],
    ['a script that never runs', { answer: echo, start: 'never runs' }, false],
    ['a worker that cannot start', { answer: echo, start: 'throws' }, false],
  ])('%s', async (_case, script, ran) => {
    const { Fake, client } = clientOver(script);
    const waiting = [client.ask('dies'), client.ask('also waiting')];
    for (const request of waiting) {
      const err = await request.catch((e: unknown) => e);
      expect(err).toBeInstanceOf(WorkerStopped);
      expect(err).toMatchObject({ message: 'The work stopped.', ran });
    }
    expect(client.waiting).toBe(0);
    Fake.script = { answer: echo };
    expect(await client.ask('later')).toBe('answer to later');
    expect(Fake.ended).toBe(Fake.made - 1);
  });

  it('one worker for one job: once it stopped, later requests fail at once without starting another', async () => {
    const { Fake, client } = clientOver({ answer: echo, dieOn: (r) => r === 'dies' && 'error' }, { once: true });
    await expect(client.ask('dies')).rejects.toThrow('The work stopped.');
    await expect(client.ask('later')).rejects.toBeInstanceOf(WorkerStopped);
    await expect(client.started()).rejects.toBeInstanceOf(WorkerStopped);
    expect(Fake.made).toBe(1);
  });

  it('started() settles once the script runs, or fails when it never does', async () => {
    const runs = clientOver({ answer: echo });
    await expect(runs.client.started()).resolves.toBeUndefined();
    const never = clientOver({ answer: echo, start: 'never runs' });
    await expect(never.client.started()).rejects.toMatchObject({ ran: false });
    const cannot = clientOver({ answer: echo, start: 'throws' });
    await expect(cannot.client.started()).rejects.toMatchObject({ ran: false });
  });

  it('ends an idle worker, and starts one again for the next request', async () => {
    const { Fake, client } = clientOver({ answer: echo }, { idleMs: 1 });
    expect(await client.ask('a')).toBe('answer to a');
    await vi.waitFor(() => expect(Fake.ended).toBe(1));
    expect(await client.ask('b')).toBe('answer to b');
    expect(Fake.made).toBe(2);
  });

  it('a request that cannot be sent fails alone', async () => {
    const { client } = clientOver({ answer: echo });
    await expect(client.ask((() => 1) as unknown as string)).rejects.toThrow();
    expect(await client.ask('next')).toBe('answer to next');
  });
});

describe("the worker's side", () => {
  it('answers in the order requests came, says it runs, and answers even what cannot be sent back', async () => {
    const posted: unknown[] = [];
    const scope = globalThis as unknown as { onmessage: ((e: { data: unknown }) => void) | null };
    vi.stubGlobal('WorkerGlobalScope', class {});
    vi.stubGlobal('postMessage', (message: unknown) => {
      if (typeof (message as { value?: unknown }).value === 'function') throw new DOMException('could not be cloned', 'DataCloneError');
      posted.push(message);
    });
    answerRequests<number>(async (n) => {
      // The first takes longest: the answers still come in order.
      await new Promise((r) => setTimeout(r, n === 1 ? 5 : 0));
      if (n === 3) return () => n;
      if (n === 4) throw new Error('four fails');
      return n * 10;
    });
    for (const n of [1, 2, 3, 4]) scope.onmessage!({ data: { id: n, request: n } });
    await vi.waitFor(() => expect(posted).toHaveLength(5));
    expect(posted).toEqual([
      'ready',
      { id: 1, ok: true, value: 10 },
      { id: 2, ok: true, value: 20 },
      { id: 3, ok: false, error: 'could not be cloned' },
      { id: 4, ok: false, error: 'four fails' },
    ]);
    scope.onmessage = null;
  });
});

// The features whose front doors are tested with their own workers elsewhere (export packing, replacing)
// are left out; these four speak to a fake that runs their real worker code until it dies.
describe('every feature answers when its worker dies', () => {
  const dictionary = { aff: 'SET UTF-8\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n', dic: '3\nsalt\nroad\nmill\n' };

  async function spellerOver(script: Partial<FakeWorkerScript>) {
    vi.resetModules();
    const { answer } = await import('../spell/worker');
    const Fake = fakeWorker({ answer: (r) => answer(r as never), ...script });
    vi.stubGlobal('Worker', Fake);
    vi.stubGlobal('fetch', async (url: string) => new Response(url.endsWith('.aff') ? dictionary.aff : dictionary.dic));
    return { Fake, speller: await import('../spell/speller') };
  }
  const docs = [{ id: 's', kind: 'scene' as const, content: 'salt rodd' }];
  const flaggedIn = (r: { flagged: { word: string }[] }) => r.flagged.map((f) => f.word);

  it('the spell checker: a check the worker died in fails with its words, the next check loads a new one', async () => {
    const { Fake, speller } = await spellerOver({ dieOn: (r) => (r as { type: string }).type === 'check' && 'error' });
    const first = await speller.loadSpeller();
    await expect(first.check(docs, new Set())).rejects.toThrow(speller.SPELLER_STOPPED);
    // The dead one fails at once rather than wait; its suggestions are none.
    await expect(first.check(docs, new Set())).rejects.toThrow(speller.SPELLER_STOPPED);
    expect(await first.suggest('rodd')).toEqual([]);
    Fake.script = { ...Fake.script, dieOn: undefined };
    const second = await speller.loadSpeller();
    expect(second).not.toBe(first);
    expect(flaggedIn(await second.check(docs, new Set()))).toEqual(['rodd']);
    expect(Fake.made).toBe(2);
  });

  it.each<['never runs' | 'throws']>([['never runs'], ['throws']])('the spell checker: a worker that %s leaves it to the page', async (start) => {
    const { speller } = await spellerOver({ start });
    expect(flaggedIn(await (await speller.loadSpeller()).check(docs, new Set()))).toEqual(['rodd']);
  });

  const markdown = new TextEncoder().encode('# One\n\nThe salt road ran down to the mill by the river.\n');
  async function readerOver(script: Partial<FakeWorkerScript>) {
    const { readBook } = await import('../import/worker');
    vi.stubGlobal('Worker', fakeWorker({ answer: (r) => readBook(r as never), ...script }));
    return (await import('../import/reader')).readManuscriptBook(markdown.slice(), true);
  }
  const bookText = (read: { book: { parts: { chapters: { scenes: { content: string }[] }[] }[] } }) => JSON.stringify(read.book);

  it.each<[string, Partial<FakeWorkerScript>, string | null]>([
    ['dies while reading', { dieOn: () => 'error' }, 'the reader stopped before it finished.'],
    ['sends an answer that cannot be read', { dieOn: () => 'messageerror' }, 'the reader stopped before it finished.'],
    ['never runs', { start: 'never runs' }, null],
    ['cannot start', { start: 'throws' }, null],
  ])('a manuscript import whose worker %s answers', async (_case, script, failure) => {
    const reading = readerOver(script);
    if (failure) await expect(reading).rejects.toThrow(failure);
    else expect(bookText(await reading)).toContain('The salt road ran down to the mill');
  });

  it.each<[string, Partial<FakeWorkerScript>]>([
    ['dies while parsing', { dieOn: () => 'error' }],
    ['sends an answer that cannot be read', { dieOn: () => 'messageerror' }],
    ['cannot start', { start: 'throws' }],
  ])('a large project file whose worker %s is read on the page', async (_case, script) => {
    const { parseProjectJson, parseProjectJsonOffPage, OFF_PAGE_FROM } = await import('../project/parseJson');
    const Fake = fakeWorker({ answer: (r) => parseProjectJson(r as string), ...script });
    vi.stubGlobal('Worker', Fake);
    const text = JSON.stringify({ words: 'x'.repeat(OFF_PAGE_FROM) });
    expect(await parseProjectJsonOffPage(text)).toEqual({ value: { words: 'x'.repeat(OFF_PAGE_FROM) } });
    expect(Fake.ended).toBe(Fake.made);
  });

  it.each<[string, Partial<FakeWorkerScript>, unknown]>([
    ['answers', {}, 'narrowed'],
    ['dies while narrowing', { dieOn: () => 'error' }, undefined],
    ['sends an answer that cannot be read', { dieOn: () => 'messageerror' }, undefined],
    ['never runs', { start: 'never runs' }, undefined],
    ['cannot start', { start: 'throws' }, undefined],
  ])('a picture whose narrowing worker %s is answered (nothing means the page narrows it)', async (_case, script, reply) => {
    vi.resetModules();
    vi.stubGlobal('OffscreenCanvas', class {});
    vi.stubGlobal('Worker', fakeWorker({ answer: () => 'narrowed', ...script }));
    const { narrowInWorker } = await import('../pictures/narrowing');
    const replies = await Promise.all([1, 2, 3].map(() => narrowInWorker(new Uint8Array([1, 2]), 'image/png', 100, 0.8)));
    expect(replies).toEqual([reply, reply, reply]);
  });
});
