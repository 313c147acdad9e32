// Test support: a stand-in for the page's Worker that speaks the workers' protocol, answering each request
// with `answer` in the test's own thread, and that can be made to fail at every point a real one can.

/** How a fake worker behaves: what it answers, and where (if anywhere) it dies. */
export interface FakeWorkerScript {
  answer: (request: unknown) => unknown;
  /** 'throws': the constructor throws; 'never runs': its script fails to load (an error before it runs). */
  start?: 'runs' | 'throws' | 'never runs';
  /** Dies on this request instead of answering: by an uncaught error, or by an answer that cannot be read. */
  dieOn?: (request: unknown) => 'error' | 'messageerror' | false;
  /** The message of its error event (none by default, as a worker that ran out of memory gives). */
  message?: string;
}

export interface FakeWorkerClass {
  new (url: URL | string, options?: WorkerOptions): Worker;
  made: number;
  ended: number;
  /** Every request handed to a worker, in order. */
  requests: unknown[];
  script: FakeWorkerScript;
}

const later = (f: () => void) => setTimeout(f, 0);

export function fakeWorker(script: FakeWorkerScript): FakeWorkerClass {
  class FakeWorker {
    static made = 0;
    static ended = 0;
    static requests: unknown[] = [];
    static script = script;
    onmessage: ((e: MessageEvent) => void) | null = null;
    onerror: ((e: ErrorEvent) => void) | null = null;
    onmessageerror: ((e: MessageEvent) => void) | null = null;
    private live = true;

    constructor() {
      const start = FakeWorker.script.start ?? 'runs';
      if (start === 'throws') throw new DOMException('Workers are not allowed here', 'SecurityError');
      FakeWorker.made++;
      later(() => {
        if (start === 'never runs') this.fail('error');
        else this.send('ready');
      });
    }

    postMessage(message: { id: number; request: unknown }, transfer: Transferable[] = []) {
      if (!this.live) return;
      // Copied, and buffers handed over, as a real worker takes them.
      const { id, request } = structuredClone(message, { transfer });
      FakeWorker.requests.push(request);
      later(async () => {
        const death = FakeWorker.script.dieOn?.(request);
        if (death) return this.fail(death);
        try {
          this.send({ id, ok: true, value: await FakeWorker.script.answer(request) });
        } catch (err) {
          this.send({ id, ok: false, error: err instanceof Error ? err.message : String(err) });
        }
      });
    }

    terminate() {
      if (this.live) FakeWorker.ended++;
      this.live = false;
    }

    private send(data: unknown) {
      if (this.live) this.onmessage?.({ data } as MessageEvent);
    }

    private fail(how: 'error' | 'messageerror') {
      if (!this.live) return;
      if (how === 'error') this.onerror?.({ message: FakeWorker.script.message ?? '', preventDefault: () => {} } as unknown as ErrorEvent);
      else this.onmessageerror?.({ data: null } as MessageEvent);
    }
  }
  return FakeWorker as unknown as FakeWorkerClass;
}
