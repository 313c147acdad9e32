// The dictionary lives here, off the page's thread: building it from the two files, checking a book and
// finding suggestions all take long enough to stall typing.
import nspell from 'nspell';
import { checkDocuments, suggestionsFor, type SpellDocument } from './check';

export type SpellRequest =
  | { id: number; type: 'load'; aff: string; dic: string }
  | { id: number; type: 'check'; docs: SpellDocument[]; allowed: string[] }
  | { id: number; type: 'suggest'; word: string };

export type SpellReply = { id: number; ok: true; value: unknown } | { id: number; ok: false; error: string };

let speller: ReturnType<typeof nspell> | null = null;

export function answer(request: SpellRequest): unknown {
  if (request.type === 'load') {
    speller = nspell(request.aff, request.dic);
    return null;
  }
  if (!speller) throw new Error('The dictionary is not loaded.');
  const s = speller;
  if (request.type === 'check') return checkDocuments(request.docs, new Set(request.allowed), (w) => s.correct(w));
  return suggestionsFor(request.word, (w) => s.correct(w), (w) => s.suggest(w));
}

// In a worker the messages arrive here; imported elsewhere (tests, the page's fallback) nothing is listened to.
const scope = globalThis as unknown as { WorkerGlobalScope?: unknown; onmessage: unknown; postMessage: (m: SpellReply) => void };
if (typeof scope.WorkerGlobalScope !== 'undefined') {
  scope.onmessage = (e: MessageEvent<SpellRequest>) => {
    try {
      scope.postMessage({ id: e.data.id, ok: true, value: answer(e.data) });
    } catch (err) {
      scope.postMessage({ id: e.data.id, ok: false, error: err instanceof Error ? err.message : String(err) });
    }
  };
}
