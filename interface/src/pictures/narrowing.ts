// The front door to narrowing: off the page's thread in a small pool of workers shared by every
// picture of an export (starting one and loading its module costs more than narrowing a photograph),
// ended once they have stood idle a while; on the page, with the same code, where no worker can.
import { narrow, type NarrowJob, type NarrowReply } from './narrowingDraw';

/** The bytes narrowed to `maxWidth`, or the same bytes when they are narrow enough or cannot be narrowed. */
export async function narrowPicture(bytes: Uint8Array, mime: string, maxWidth: number, quality: number): Promise<Uint8Array> {
  let reply = await narrowInWorker(bytes, mime, maxWidth, quality);
  if (reply === undefined) reply = await narrow({ bytes, mime, maxWidth, quality }).catch(() => undefined);
  return reply instanceof Uint8Array ? reply : bytes;
}

/** Narrowing is all decoding and encoding: a few at once where there are cores for them, leaving one to the page. */
export const NARROWING_WORKERS = Math.max(1, Math.min(4, (globalThis.navigator?.hardwareConcurrency ?? 2) - 1));
const IDLE_MS = 3000;

interface Waiting {
  job: NarrowJob;
  resolve: (reply: NarrowReply) => void;
}

const queue: Waiting[] = [];
const idle: Worker[] = [];
let running = 0;
let ending: ReturnType<typeof setTimeout> | undefined;

export function narrowInWorker(bytes: Uint8Array, mime: string, maxWidth: number, quality: number): Promise<NarrowReply> {
  if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') return Promise.resolve(undefined);
  return new Promise((resolve) => {
    queue.push({ job: { bytes, mime, maxWidth, quality }, resolve });
    pump();
  });
}

function pump(): void {
  while (queue.length > 0) {
    const worker = idle.pop() ?? (running < NARROWING_WORKERS ? startWorker() : null);
    if (worker === null) return;
    if (worker === undefined) {
      for (const waiting of queue.splice(0)) waiting.resolve(undefined);
      break;
    }
    give(worker, queue.shift()!);
  }
  if (running > 0 && idle.length === running && ending === undefined) ending = setTimeout(endIdle, IDLE_MS);
}

function startWorker(): Worker | undefined {
  try {
    const worker = new Worker(new URL('./narrowWorker.ts', import.meta.url), { type: 'module' });
    running++;
    return worker;
  } catch {
    return undefined;
  }
}

function give(worker: Worker, { job, resolve }: Waiting): void {
  if (ending !== undefined) clearTimeout(ending);
  ending = undefined;
  worker.onmessage = (e: MessageEvent<NarrowReply>) => {
    resolve(e.data);
    idle.push(worker);
    pump();
  };
  worker.onerror = (e) => {
    e.preventDefault();
    resolve(undefined);
    worker.terminate();
    running--;
    pump();
  };
  // A copy: the caller keeps its bytes.
  worker.postMessage(job);
}

function endIdle(): void {
  ending = undefined;
  for (const worker of idle.splice(0)) {
    worker.terminate();
    running--;
  }
}
