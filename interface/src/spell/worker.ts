// The dictionary lives here, off the page's thread: building it from the two files, checking a book and
// finding suggestions all take long enough to stall typing.
import nspell from 'nspell';
import { checkDocuments, suggestionsFor, type SpellDocument } from './check';
import { answerRequests } from '../db/workers';

export type SpellRequest =
  | { type: 'load'; aff: string; dic: string }
  | { type: 'check'; docs: SpellDocument[]; allowed: string[] }
  | { type: 'suggest'; word: string };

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

// In a worker the requests arrive here; imported elsewhere (tests, the page's fallback) nothing is listened to.
answerRequests<SpellRequest>(answer);
