// The front door to replacing off the page's thread: one worker, started for the first replace and
// ended once it has stood idle a while. Jobs sent before its script ran wait for it; where it cannot
// start, or cannot reach the database, the same job runs on the page. A job the worker took and then
// lost fails with the reason rather than running twice.
import type { TouchedRows } from '../db/repository';
import type { Id } from '../db/types';
import type { Replacement } from './replace';
import type { ReplaceOptions, ReplaceScope } from './repository';
import { captureBuffers, type CaptureBytes } from './captureBytes';
import { runJob, type ReplaceJob, type ReplaceOutcome, type ReplaceReply } from './replaceWorker';

const IDLE_MS = 60_000;

interface Waiting {
  job: ReplaceJob;
  resolve: (value: unknown) => void;
  reject: (err: Error) => void;
}

let worker: Worker | null = null;
/** False once a worker failed to start or to open the database: from then on every job runs on the page. */
let usable = typeof Worker !== 'undefined';
let ready = false;
let nextId = 0;
const waiting = new Map<number, Waiting>();
let ending: ReturnType<typeof setTimeout> | undefined;

function onPage({ job, resolve, reject }: Waiting): void {
  runJob(job).then(resolve, (err: unknown) => reject(err instanceof Error ? err : new Error(String(err))));
}

function stop(): void {
  worker?.terminate();
  worker = null;
  ready = false;
  if (ending !== undefined) clearTimeout(ending);
  ending = undefined;
}

/**
 * Hands a job over. Undo's captures go rather than being copied: an undo entry leaves the stack as it
 * runs, so each capture is read once, and copying a book's worth of text would hold the page.
 */
function post(to: Worker, id: number, job: ReplaceJob): void {
  const capture = job.kind === 'restore' ? job.before : job.kind === 'unchanged' ? job.written : undefined;
  to.postMessage({ id, job }, capture ? captureBuffers(capture) : []);
}

function start(): Worker | null {
  try {
    const started = new Worker(new URL('./replaceWorker.ts', import.meta.url), { type: 'module' });
    started.onmessage = (e: MessageEvent<ReplaceReply | 'ready'>) => {
      if (e.data === 'ready') {
        ready = true;
        for (const [id, { job }] of waiting) post(started, id, job);
        return;
      }
      const reply = e.data;
      const job = waiting.get(reply.id);
      if (!job) return;
      waiting.delete(reply.id);
      if (reply.ok) job.resolve(reply.value);
      else if (reply.unavailable) {
        usable = false;
        onPage(job);
      } else job.reject(new Error(reply.error));
      if (waiting.size === 0) ending = setTimeout(stop, IDLE_MS);
    };
    started.onerror = (e) => {
      e.preventDefault();
      const lost = [...waiting.values()];
      waiting.clear();
      const loaded = ready;
      stop();
      if (!loaded) {
        // Its script never ran, so nothing was written: do the jobs here, and every one after.
        usable = false;
        lost.forEach(onPage);
      } else for (const job of lost) job.reject(new Error(e.message || 'The replace stopped.'));
    };
    return started;
  } catch {
    return null;
  }
}

function run<T>(job: ReplaceJob): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const entry: Waiting = { job, resolve: resolve as (value: unknown) => void, reject };
    // A replacement made from each match is code, which cannot cross to the worker.
    const portable = job.kind !== 'replace' || typeof job.replacement === 'string';
    if (portable && usable && !worker) {
      worker = start();
      usable = worker !== null;
    }
    if (!portable || !worker || !usable) return onPage(entry);
    if (ending !== undefined) clearTimeout(ending);
    ending = undefined;
    const id = ++nextId;
    waiting.set(id, entry);
    if (ready) post(worker, id, job);
  });
}

export const replaceOffPage = (projectId: Id, pattern: RegExp, replacement: Replacement, options: ReplaceOptions, scope?: ReplaceScope) =>
  run<ReplaceOutcome>({ kind: 'replace', projectId, pattern, replacement, options, scope });

/** Writes back what the changed rows held before the replace; gives the rows as written. */
export const restoreOffPage = (before: CaptureBytes) => run<TouchedRows>({ kind: 'restore', before });

/** True when the rows in `scope` still hold what the replace wrote. */
export const unchangedOffPage = (projectId: Id, scope: ReplaceScope, written: CaptureBytes) =>
  run<boolean>({ kind: 'unchanged', projectId, scope, written });
