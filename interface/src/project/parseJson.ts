// The one reader of a project file's JSON, on the page and in its worker alike: every string comes out
// well formed (a lone surrogate, written raw or as an escape, becomes U+FFFD), and a value nested
// deeper than any project is refused before anything walks it.
import { MOST_NESTING, TOO_DEEP, holdsTooDeepText, valueDeeperThan } from '../db/nesting';
import { parseWellFormedJson } from '../text/wellFormed';
import { workerClient } from '../db/workers';

export const NOT_JSON = 'That file is not valid JSON.';
export { TOO_DEEP };

/** The one nesting limit (rich text is stored as strings, each measured by the same rule). */
export const MOST_PROJECT_FILE_DEPTH = MOST_NESTING;

/** Parsed large enough to stall the page, the text goes to a worker. */
export const OFF_PAGE_FROM = 1024 * 1024;

export type ProjectJson = { value: unknown } | { refusal: string };

export function parseProjectJson(text: string): ProjectJson {
  let value: unknown;
  try {
    value = parseWellFormedJson(text);
  } catch (e) {
    // A parser (or the well-forming walk) that runs out of stack met nesting no project has.
    return { refusal: e instanceof RangeError ? TOO_DEEP : NOT_JSON };
  }
  // Nested rich text inside a row's strings is held to the same limit as the file around it.
  return valueDeeperThan(value, MOST_PROJECT_FILE_DEPTH) || holdsTooDeepText(value) ? { refusal: TOO_DEEP } : { value };
}

/**
 * The same reading, in a worker when the text is large. A worker that cannot start, or dies before it
 * answers (its memory, say), leaves the reading to the page, which holds the text still.
 */
export async function parseProjectJsonOffPage(text: string): Promise<ProjectJson> {
  if (text.length < OFF_PAGE_FROM || typeof Worker === 'undefined') return parseProjectJson(text);
  const client = workerClient<string, ProjectJson>({
    start: () => new Worker(new URL('./parseWorker.ts', import.meta.url), { type: 'module' }),
    stopped: 'The reading of the project file stopped.',
  });
  try {
    return await client.ask(text);
  } catch {
    return parseProjectJson(text);
  } finally {
    client.end();
  }
}
