// The spell checker of this run of the interface: the dictionary is fetched and built once, in a worker,
// and shared by every later check. A failed load is forgotten so that the next check tries again.
import type { FlaggedWord, SpellDocument } from './check';
import type { SpellReply, SpellRequest } from './worker';

export interface Speller {
  check(docs: SpellDocument[], allowed: Set<string>): Promise<{ flagged: FlaggedWord[]; checked: number }>;
  suggest(word: string): Promise<string[]>;
}

/** A request without its number, for each kind of request. */
type Unnumbered<R> = R extends unknown ? Omit<R, 'id'> : never;
type Ask = (request: Unnumbered<SpellRequest>) => Promise<unknown>;

async function fetchText(url: string): Promise<string> {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`Could not load the dictionary (${res.status})`);
  return res.text();
}

/** A worker when the page can start one; else the same code on the page, loaded only now. */
function startWorker(): Ask {
  let worker: Worker | null = null;
  try {
    worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
  } catch {
    worker = null;
  }
  if (!worker) {
    const local = import('./worker');
    return async (request) => (await local).answer({ ...request, id: 0 } as SpellRequest);
  }
  const w = worker;
  let next = 1;
  const waiting = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  w.onmessage = (e: MessageEvent<SpellReply>) => {
    const pending = waiting.get(e.data.id);
    waiting.delete(e.data.id);
    if (!pending) return;
    if (e.data.ok) pending.resolve(e.data.value);
    else pending.reject(new Error(e.data.error));
  };
  w.onerror = (e) => {
    for (const p of waiting.values()) p.reject(new Error(e.message || 'The spell checker stopped.'));
    waiting.clear();
  };
  return (request) =>
    new Promise((resolve, reject) => {
      const id = next++;
      waiting.set(id, { resolve, reject });
      w.postMessage({ ...request, id });
    });
}

/**
 * Suggestions one word at a time: while one is being found, only the latest word asked for waits, and
 * a word asked for before its turn came gets none, so the writer's next word never queues behind words
 * already left.
 */
export function latestOnly(find: (word: string) => Promise<string[]>): (word: string) => Promise<string[]> {
  let busy = false;
  let waiting: { word: string; answer: (list: string[]) => void } | null = null;
  const next = () => {
    if (busy || !waiting) return;
    const { word, answer } = waiting;
    waiting = null;
    busy = true;
    find(word)
      .catch(() => [])
      .then(answer)
      .finally(() => {
        busy = false;
        next();
      });
  };
  return (word) =>
    new Promise((answer) => {
      waiting?.answer([]);
      waiting = { word, answer };
      next();
    });
}

async function load(): Promise<Speller> {
  const [aff, dic] = await Promise.all([fetchText('/dict/en-gb.aff'), fetchText('/dict/en-gb.dic')]);
  const ask = startWorker();
  await ask({ type: 'load', aff, dic });
  return {
    check: async (docs, allowed) => (await ask({ type: 'check', docs, allowed: [...allowed] })) as { flagged: FlaggedWord[]; checked: number },
    suggest: latestOnly(async (word) => (await ask({ type: 'suggest', word })) as string[]),
  };
}

let loading: Promise<Speller> | null = null;

export function loadSpeller(): Promise<Speller> {
  if (!loading) {
    loading = load();
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

/** True once a load has succeeded: suggestions are offered only then. */
export async function spellerIfLoaded(): Promise<Speller | null> {
  if (!loading) return null;
  try {
    return await loading;
  } catch {
    return null;
  }
}
