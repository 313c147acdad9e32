// The one way the page talks to its workers, and the workers answer: numbered requests, each answered
// once. A worker that dies (an error it did not catch, a message that cannot be read, a script that
// never ran) fails every request waiting on it and is started again for the next one, so no request
// waits for ever; whether it ran at all tells the feature if its work may be done again on the page.

/** A request the worker could not answer because it stopped; `ran` is false when its script never ran. */
export class WorkerStopped extends Error {
  constructor(
    message: string,
    readonly ran: boolean,
  ) {
    super(message);
    this.name = 'Error';
  }
}

type Envelope = { id: number; request: unknown };
type Answer = { id: number; ok: true; value: unknown } | { id: number; ok: false; error: string };
const READY = 'ready';

export interface WorkerClient<Request, Reply> {
  /** Sends a request; `transfer` hands buffers over rather than copying them. */
  ask(request: Request, transfer?: Transferable[]): Promise<Reply>;
  /** Starts the worker when it is not running; settles once its script runs, or fails as a request would. */
  started(): Promise<void>;
  /** Ends the worker now; what was waiting fails. The next request starts it again, unless `once`. */
  end(): void;
  /** Requests sent and not yet answered. */
  readonly waiting: number;
}

export interface WorkerClientOptions {
  /** Makes the worker; throwing means it cannot start. */
  start: () => Worker;
  /** Said when the worker stops without a message of its own. */
  stopped: string;
  /** Ends the worker after it has stood idle this long; by default it lives until `end`. */
  idleMs?: number;
  /** One worker for one job: once it has stopped, every later request fails at once rather than start another. */
  once?: boolean;
}

interface Pending {
  resolve: (value: unknown) => void;
  reject: (err: Error) => void;
}

export function workerClient<Request, Reply>({ start, stopped, idleMs, once = false }: WorkerClientOptions): WorkerClient<Request, Reply> {
  let worker: Worker | null = null;
  let ran = false;
  let next = 0;
  const pending = new Map<number, Pending>();
  let idle: ReturnType<typeof setTimeout> | undefined;
  /** Waiting for the worker's script to run. */
  let running: Pending[] = [];
  /** Why a one-job worker is gone: every later request fails with it. */
  let gone: WorkerStopped | null = null;

  const stop = (reason: WorkerStopped | null) => {
    if (idle !== undefined) clearTimeout(idle);
    idle = undefined;
    const was = worker;
    const wasRunning = ran;
    worker = null;
    ran = false;
    const failure = reason ?? new WorkerStopped(stopped, wasRunning);
    if (once) gone ??= failure;
    for (const r of running.splice(0)) r.reject(failure);
    if (was) {
      was.onmessage = null;
      was.onerror = null;
      was.onmessageerror = null;
      was.terminate();
    }
    const lost = [...pending.values()];
    pending.clear();
    for (const p of lost) p.reject(failure);
  };

  const settle = () => {
    if (idleMs === undefined || pending.size > 0) return;
    if (idle !== undefined) clearTimeout(idle);
    idle = setTimeout(() => stop(null), idleMs);
  };

  const open = (): Worker => {
    if (gone) throw gone;
    if (worker) return worker;
    let made: Worker;
    try {
      made = start();
    } catch {
      const failure = new WorkerStopped(stopped, false);
      if (once) gone = failure;
      throw failure;
    }
    made.onmessage = (e: MessageEvent<Answer | typeof READY>) => {
      if (e.data === READY) {
        ran = true;
        for (const r of running.splice(0)) r.resolve(undefined);
        return;
      }
      const answer = e.data;
      const p = pending.get(answer?.id);
      if (!p) return;
      pending.delete(answer.id);
      if (answer.ok) p.resolve(answer.value);
      else p.reject(new Error(answer.error));
      settle();
    };
    made.onerror = (e: ErrorEvent) => {
      e.preventDefault?.();
      stop(new WorkerStopped(e.message || stopped, ran));
    };
    // An answer that could not be read leaves its request unknown: every one waiting fails.
    made.onmessageerror = () => stop(new WorkerStopped(stopped, ran));
    worker = made;
    return made;
  };

  return {
    ask(request, transfer = []) {
      return new Promise<Reply>((resolve, reject) => {
        let to: Worker;
        try {
          to = open();
        } catch (err) {
          reject(err as WorkerStopped);
          return;
        }
        if (idle !== undefined) clearTimeout(idle);
        idle = undefined;
        const id = ++next;
        pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
        try {
          to.postMessage({ id, request } satisfies Envelope, transfer);
        } catch (err) {
          // The request itself cannot be sent (it holds what cannot be copied): only it fails.
          pending.delete(id);
          reject(err instanceof Error ? err : new Error(String(err)));
          settle();
        }
      });
    },
    started() {
      return new Promise<void>((resolve, reject) => {
        try {
          open();
        } catch (err) {
          reject(err as WorkerStopped);
          return;
        }
        if (ran) resolve();
        else running.push({ resolve: resolve as (value: unknown) => void, reject });
      });
    },
    end: () => stop(null),
    get waiting() {
      return pending.size;
    },
  };
}

interface WorkerScope {
  WorkerGlobalScope?: unknown;
  onmessage: ((e: MessageEvent<Envelope>) => void) | null;
  postMessage(message: Answer | typeof READY, transfer?: Transferable[]): void;
}

/** What went wrong, as text that crosses to the page (an Error does not keep its class there). */
export const reason = (err: unknown) => (err instanceof Error ? err.message : String(err));

/**
 * The worker's side: answers each request with `handle`, one after another in the order they came, and
 * says it runs. Outside a worker (tests, the page's fallback importing the same module) it does nothing.
 * `transferOf` names the buffers of an answer to hand over rather than copy.
 */
export function answerRequests<Request>(handle: (request: Request) => unknown, transferOf?: (value: unknown) => Transferable[]): void {
  const scope = globalThis as unknown as WorkerScope;
  if (typeof scope.WorkerGlobalScope === 'undefined') return;
  let queue = Promise.resolve();
  scope.onmessage = (e) => {
    const { id, request } = e.data;
    queue = queue.then(async () => {
      let value: unknown;
      try {
        value = await handle(request as Request);
      } catch (err) {
        scope.postMessage({ id, ok: false, error: reason(err) });
        return;
      }
      try {
        scope.postMessage({ id, ok: true, value }, transferOf?.(value) ?? []);
      } catch (err) {
        // An answer that cannot be copied still answers.
        scope.postMessage({ id, ok: false, error: reason(err) });
      }
    });
  };
  scope.postMessage(READY);
}
