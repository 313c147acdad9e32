// The front door to narrowing: off the page's thread in a small pool of workers shared by every
// picture of an export (starting one and loading its module costs more than narrowing a photograph),
// ended once they have stood idle a while; on the page, with the same code, where no worker can.
import { narrow, type NarrowJob, type NarrowReply } from './narrowingDraw';
import { workerClient, type WorkerClient } from '../db/workers';

/** The bytes narrowed to `maxWidth`, or the same bytes when they are narrow enough or cannot be narrowed. */
export async function narrowPicture(bytes: Uint8Array, mime: string, maxWidth: number, quality: number): Promise<Uint8Array> {
  let reply = await narrowInWorker(bytes, mime, maxWidth, quality);
  if (reply === undefined) reply = await narrow({ bytes, mime, maxWidth, quality }).catch(() => undefined);
  return reply instanceof Uint8Array ? reply : bytes;
}

/** Narrowing is all decoding and encoding: a few at once where there are cores for them, leaving one to the page. */
export const NARROWING_WORKERS = Math.max(1, Math.min(4, (globalThis.navigator?.hardwareConcurrency ?? 2) - 1));
const IDLE_MS = 3000;

const pool: WorkerClient<NarrowJob, NarrowReply>[] = [];

/** The worker with the fewest pictures waiting; another is added while every one is busy and there is room. */
function leastBusy(): WorkerClient<NarrowJob, NarrowReply> {
  if (pool.length < NARROWING_WORKERS && pool.every((w) => w.waiting > 0)) {
    pool.push(
      workerClient({
        start: () => new Worker(new URL('./narrowWorker.ts', import.meta.url), { type: 'module' }),
        stopped: 'Narrowing a picture stopped.',
        idleMs: IDLE_MS,
      }),
    );
  }
  return pool.reduce((a, b) => (b.waiting < a.waiting ? b : a));
}

/** The worker's answer; undefined when no worker could narrow it (none can start, or it died on the way). */
export function narrowInWorker(bytes: Uint8Array, mime: string, maxWidth: number, quality: number): Promise<NarrowReply> {
  if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') return Promise.resolve(undefined);
  // A copy goes: the caller keeps its bytes.
  return leastBusy()
    .ask({ bytes, mime, maxWidth, quality })
    .catch(() => undefined);
}
