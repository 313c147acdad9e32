// The front door to packaging: a worker made for the one job and ended after it, so the window stays
// responsive and the packer's memory is given back. Where no worker can start (tests, a page that
// refuses it) the same code runs on the page.
import type { Block } from '../compile';
import type { PackJob, PackPart } from './packWorker';
import { WorkerStopped, workerClient, type WorkerClient } from '../db/workers';

/** Blocks handed over in one message: copying a long book's blocks at once holds the window for a third of a second. */
const BLOCKS_A_MESSAGE = 400;

/** The next turn of the page's event loop, without the clamp nested timers get. */
const nextTurn = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });

export const PACK_STOPPED = 'The export stopped.';

type Packer = WorkerClient<PackPart, Uint8Array | null>;

/**
 * The job without its blocks, then the blocks in slices, each its own message with a turn of the page
 * between; the last part is answered with the package. A worker lost on the way ends the handing over.
 */
async function handOver(worker: Packer, job: PackJob): Promise<Uint8Array> {
  const blocks: Block[] = job.document.blocks;
  let lost: unknown = null;
  const post = (part: PackPart, transfer: Transferable[] = []) => {
    worker.ask(part, transfer).catch((err: unknown) => (lost ??= err));
  };
  post({ part: 'job', job: { ...job, document: { ...job.document, blocks: [] } } }, transferables(job));
  for (let at = 0; at < blocks.length; at += BLOCKS_A_MESSAGE) {
    await nextTurn();
    if (lost) throw lost;
    post({ part: 'blocks', blocks: blocks.slice(at, at + BLOCKS_A_MESSAGE) });
  }
  const bytes = await worker.ask({ part: 'end' });
  if (!bytes) throw new Error(PACK_STOPPED);
  return bytes;
}

const onPage = async (job: PackJob) => (await import('./packWorker')).pack(job);

/** The buffers of the job's pictures and faces, handed to the worker rather than copied. */
function transferables(job: PackJob): ArrayBuffer[] {
  const views = [...job.pictures.map(([, p]) => p.bytes), ...(job.type === 'epub' ? [...job.faces.map(([, f]) => f), ...(job.cover ? [job.cover.bytes] : [])] : [])];
  return [...new Set(views.map((v) => v.buffer))].filter((b): b is ArrayBuffer => b instanceof ArrayBuffer);
}

/**
 * Packs the job in a worker of its own. The job may still be in the making (its pictures being read and
 * narrowed): the worker starts at once and loads its code meanwhile, and the job goes over when both are
 * ready. A worker that stops before it runs leaves the job to the page, which still holds its bytes; one
 * that stops after has taken them, so the export fails with the reason.
 */
export async function packInWorker(pending: PackJob | Promise<PackJob>): Promise<Uint8Array> {
  const job = Promise.resolve(pending);
  if (typeof Worker === 'undefined') return onPage(await job);
  const worker: Packer = workerClient({
    start: () => new Worker(new URL('./packWorker.ts', import.meta.url), { type: 'module' }),
    stopped: PACK_STOPPED,
    once: true,
  });
  // The job's bytes go over only once the worker runs: until then the page may still need them.
  const running = worker.started().then(
    () => null,
    (err: unknown) => err,
  );
  try {
    const [ready, failed] = await Promise.all([job, running]);
    if (failed instanceof WorkerStopped) return await onPage(ready);
    if (failed) throw failed;
    return await handOver(worker, ready);
  } finally {
    worker.end();
  }
}
