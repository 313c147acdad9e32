// The spell checker of this run of the interface: the dictionary is fetched and built once, in a worker,
// and shared by every later check. A failed load is forgotten so that the next check tries again.
import type { FlaggedWord, SpellDocument } from './check';
import type { SpellRequest } from './worker';
import { WorkerStopped, workerClient } from '../db/workers';

export interface Speller {
  check(docs: SpellDocument[], allowed: Set<string>): Promise<{ flagged: FlaggedWord[]; checked: number }>;
  suggest(word: string): Promise<string[]>;
}

type Ask = (request: SpellRequest) => Promise<unknown>;

async function fetchText(url: string): Promise<string> {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`Could not load the dictionary (${res.status})`);
  return res.text();
}

export const SPELLER_STOPPED = 'The spell checker stopped.';

/**
 * A worker when the page can start one; else the same code on the page, loaded only now. A worker that
 * dies fails what waits on it and takes its dictionary with it, so `onStopped` forgets this checker and the
 * next check loads a new one.
 */
function startWorker(onStopped: () => void): Ask {
  if (typeof Worker === 'undefined') return onPage();
  const client = workerClient<SpellRequest, unknown>({
    start: () => new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' }),
    stopped: SPELLER_STOPPED,
    once: true,
  });
  let fallback: Ask | null = null;
  return async (request) => {
    if (fallback) return fallback(request);
    try {
      return await client.ask(request);
    } catch (err) {
      if (!(err instanceof WorkerStopped)) throw err;
      client.end();
      // Its script never ran: this checker carries on on the page, dictionary and all.
      if (!err.ran && request.type === 'load') {
        fallback = onPage();
        return fallback(request);
      }
      onStopped();
      throw err;
    }
  };
}

function onPage(): Ask {
  const local = import('./worker');
  return async (request) => (await local).answer(request);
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

async function load(onStopped: () => void): Promise<Speller> {
  const [aff, dic] = await Promise.all([fetchText('/dict/en-gb.aff'), fetchText('/dict/en-gb.dic')]);
  const ask = startWorker(onStopped);
  await ask({ type: 'load', aff, dic });
  return {
    check: async (docs, allowed) => (await ask({ type: 'check', docs, allowed: [...allowed] })) as { flagged: FlaggedWord[]; checked: number },
    suggest: latestOnly(async (word) => (await ask({ type: 'suggest', word })) as string[]),
  };
}

let loading: Promise<Speller> | null = null;

export function loadSpeller(): Promise<Speller> {
  if (!loading) {
    // A checker whose worker dies forgets itself, not one loaded after it.
    const started: Promise<Speller> = load(() => {
      if (loading === started) loading = null;
    });
    loading = started;
    started.catch(() => {
      if (loading === started) loading = null;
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
