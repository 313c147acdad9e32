// Replacing across the book off the page's thread. The worker opens the database itself, so the rows
// are read, rewritten and stored without passing through the page; what comes back is the rows the
// store shows, and undo's two captures (the rows before and as written) as blocks of memory, which the
// page keeps and hands back without reading their text into its own heap. The same jobs run on the
// page where no worker can.
import { closeDatabase, database } from '../db/database';
import type { Touched, TouchedRows } from '../db/repository';
import type { Id } from '../db/types';
import { captureBuffers, decodeCapture, encodeCapture, type CaptureBytes } from './captureBytes';
import type { Replacement } from './replace';
import { captureReplaceScope, replaceInRows, restoreReplaceScope, sameCapture, scopeOf, touchedBy, type ReplaceOptions, type ReplaceScope } from './repository';

export type ReplaceJob =
  | { kind: 'replace'; projectId: Id; pattern: RegExp; replacement: Replacement; options: ReplaceOptions; scope?: ReplaceScope }
  | { kind: 'restore'; before: CaptureBytes }
  | { kind: 'unchanged'; projectId: Id; scope: ReplaceScope; written: CaptureBytes };

export interface ReplaceOutcome {
  places: number;
  occurrences: number;
  /** The rows changed, for the store to refresh. */
  touched: Touched;
  /** Exactly the rows changed, for undo to read again. */
  scope: ReplaceScope;
  /** What the changed rows held before, for undo to write back. */
  before: CaptureBytes;
  /** What they hold now, for undo to tell whether they changed since. */
  written: CaptureBytes;
  /** The rows as written, as a read would give them back. */
  rows: TouchedRows;
}

export type ReplaceReply = { id: number; ok: true; value: unknown } | { id: number; ok: false; error: string; unavailable: boolean };

export async function runJob(job: ReplaceJob): Promise<unknown> {
  switch (job.kind) {
    case 'replace': {
      const { places, occurrences, changed, written, rows } = await replaceInRows(job.projectId, job.pattern, job.replacement, job.options, job.scope);
      return { places, occurrences, touched: touchedBy(changed), scope: scopeOf(changed), before: encodeCapture(changed), written: encodeCapture(written), rows } satisfies ReplaceOutcome;
    }
    case 'restore':
      return restoreReplaceScope(decodeCapture(job.before));
    case 'unchanged':
      return sameCapture(await captureReplaceScope(job.projectId, job.scope), decodeCapture(job.written));
  }
}

const reason = (err: unknown) => (err instanceof Error ? err.message : String(err));

/**
 * One job. The connection stays open between jobs while the worker lives (opening it costs more than
 * most replaces); the database closes it itself when the page upgrades or deletes the database, and
 * the next job opens it again.
 */
async function answer(id: number, job: ReplaceJob): Promise<ReplaceReply> {
  try {
    await database().open();
  } catch (err) {
    // Nothing was written: the page can do the job itself.
    closeDatabase();
    return { id, ok: false, error: reason(err), unavailable: true };
  }
  try {
    return { id, ok: true, value: await runJob(job) };
  } catch (err) {
    return { id, ok: false, error: reason(err), unavailable: false };
  }
}

/** The capture bytes of a reply, handed over rather than copied. */
function bytesOf(reply: ReplaceReply): Transferable[] {
  if (!reply.ok || typeof reply.value !== 'object' || reply.value === null || !('before' in reply.value)) return [];
  const { before, written } = reply.value as ReplaceOutcome;
  return [...captureBuffers(before), ...captureBuffers(written)];
}

const scope = globalThis as unknown as { WorkerGlobalScope?: unknown; onmessage: unknown; postMessage: (m: ReplaceReply | 'ready', transfer?: Transferable[]) => void };
if (typeof scope.WorkerGlobalScope !== 'undefined') {
  // Jobs run one after another, in the order the page sent them.
  let queue = Promise.resolve();
  scope.onmessage = (e: MessageEvent<{ id: number; job: ReplaceJob }>) => {
    const { id, job } = e.data;
    queue = queue.then(async () => {
      const reply = await answer(id, job);
      scope.postMessage(reply, bytesOf(reply));
    });
  };
  scope.postMessage('ready');
}
