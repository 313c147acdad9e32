// Replacing across the book off the page's thread. The worker opens the database itself, so the rows
// are read, rewritten and stored without passing through the page; what comes back is the rows the
// store shows, and undo's two captures (the rows before and as written) as blocks of memory, which the
// page keeps and hands back without reading their text into its own heap. The same jobs run on the
// page where no worker can.
import { closeDatabase, database } from '../db/database';
import { answerRequests, reason } from '../db/workers';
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

/** A job's answer: its value, or why the worker cannot reach the database (the page then does the job). */
export type ReplaceAnswer = { value: unknown } | { unavailable: string };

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

/**
 * One job. The connection stays open between jobs while the worker lives (opening it costs more than
 * most replaces); the database closes it itself when the page upgrades or deletes the database, and
 * the next job opens it again.
 */
async function answer(job: ReplaceJob): Promise<ReplaceAnswer> {
  try {
    await database().open();
  } catch (err) {
    // Nothing was written: the page can do the job itself.
    closeDatabase();
    return { unavailable: reason(err) };
  }
  return { value: await runJob(job) };
}

/** The capture bytes of an answer, handed over rather than copied. */
function bytesOf(answer: unknown): Transferable[] {
  const value = (answer as { value?: unknown }).value;
  if (typeof value !== 'object' || value === null || !('before' in value)) return [];
  const { before, written } = value as ReplaceOutcome;
  return [...captureBuffers(before), ...captureBuffers(written)];
}

// Jobs run one after another, in the order the page sent them. Imported elsewhere (the page's own run of
// a job) nothing is listened to.
answerRequests<ReplaceJob>(answer, bytesOf);
