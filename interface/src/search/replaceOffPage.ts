// The front door to replacing off the page's thread: one worker, started for the first replace and
// ended once it has stood idle a while. Jobs sent before its script ran wait for it; where it cannot
// start, or cannot reach the database, the same job runs on the page. A job the worker took and then
// lost fails with the reason rather than running twice.
import type { TouchedRows } from '../db/repository';
import type { Id } from '../db/types';
import type { Replacement } from './replace';
import type { ReplaceOptions, ReplaceScope } from './repository';
import { captureBuffers, type CaptureBytes } from './captureBytes';
import { runJob, type ReplaceAnswer, type ReplaceJob, type ReplaceOutcome } from './replaceWorker';
import { WorkerStopped, workerClient } from '../db/workers';

const IDLE_MS = 60_000;
export const REPLACE_STOPPED = 'The replace stopped.';

const worker = workerClient<ReplaceJob, ReplaceAnswer>({
  start: () => new Worker(new URL('./replaceWorker.ts', import.meta.url), { type: 'module' }),
  stopped: REPLACE_STOPPED,
  idleMs: IDLE_MS,
});
/** False once a worker failed to start or to open the database: from then on every job runs on the page. */
let usable = typeof Worker !== 'undefined';

/**
 * Hands a job over. Undo's captures go rather than being copied: an undo entry leaves the stack as it
 * runs, so each capture is read once, and copying a book's worth of text would hold the page.
 */
function transfer(job: ReplaceJob): Transferable[] {
  const capture = job.kind === 'restore' ? job.before : job.kind === 'unchanged' ? job.written : undefined;
  return capture ? captureBuffers(capture) : [];
}

async function run<T>(job: ReplaceJob): Promise<T> {
  // A replacement made from each match is code, which cannot cross to the worker.
  const portable = job.kind !== 'replace' || typeof job.replacement === 'string';
  if (!portable || !usable) return (await runJob(job)) as T;
  let answer: ReplaceAnswer;
  try {
    // The captures go only to a worker that runs: until then the page may still need them.
    await worker.started();
    answer = await worker.ask(job, transfer(job));
  } catch (err) {
    // Its script never ran, so nothing was written: do the job here, and every one after. A worker that
    // ran and was lost fails its jobs with the reason; the next job starts another.
    if (err instanceof WorkerStopped && !err.ran) {
      usable = false;
      return (await runJob(job)) as T;
    }
    throw err;
  }
  if ('unavailable' in answer) {
    usable = false;
    worker.end();
    return (await runJob(job)) as T;
  }
  return answer.value as T;
}

export const replaceOffPage = (projectId: Id, pattern: RegExp, replacement: Replacement, options: ReplaceOptions, scope?: ReplaceScope) =>
  run<ReplaceOutcome>({ kind: 'replace', projectId, pattern, replacement, options, scope });

/** Writes back what the changed rows held before the replace; gives the rows as written. */
export const restoreOffPage = (before: CaptureBytes) => run<TouchedRows>({ kind: 'restore', before });

/** True when the rows in `scope` still hold what the replace wrote. */
export const unchangedOffPage = (projectId: Id, scope: ReplaceScope, written: CaptureBytes) =>
  run<boolean>({ kind: 'unchanged', projectId, scope, written });
