// The front door to packaging: a worker made for the one job and ended after it, so the window stays
// responsive and the packer's memory is given back. Where no worker can start (tests, a page that
// refuses it) the same code runs on the page.
import type { Block } from '../compile';
import type { PackJob, PackPart, PackReply } from './packWorker';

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

/** The job without its blocks, then the blocks in slices, each its own message with a turn of the page between. */
async function handOver(worker: Worker, job: PackJob, stillOn: () => boolean): Promise<void> {
  const blocks: Block[] = job.document.blocks;
  const post = (part: PackPart, transfer: Transferable[] = []) => worker.postMessage(part, transfer);
  post({ part: 'job', job: { ...job, document: { ...job.document, blocks: [] } } }, transferables(job));
  for (let at = 0; at < blocks.length; at += BLOCKS_A_MESSAGE) {
    await nextTurn();
    if (!stillOn()) return;
    post({ part: 'blocks', blocks: blocks.slice(at, at + BLOCKS_A_MESSAGE) });
  }
  post({ part: 'end' });
}

function startWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./packWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return null;
  }
}

const onPage = async (job: PackJob) => (await import('./packWorker')).pack(job);

/** The buffers of the job's pictures and faces, handed to the worker rather than copied. */
function transferables(job: PackJob): ArrayBuffer[] {
  const views = [...job.pictures.map(([, p]) => p.bytes), ...(job.type === 'epub' ? [...job.faces.map(([, f]) => f), ...(job.cover ? [job.cover.bytes] : [])] : [])];
  return [...new Set(views.map((v) => v.buffer))].filter((b): b is ArrayBuffer => b instanceof ArrayBuffer);
}

/**
 * Packs the job in a worker of its own. The job may still be in the making (its pictures being read and
 * narrowed): the worker starts at once and loads its code meanwhile, and the job goes over when both are ready.
 */
export function packInWorker(pending: PackJob | Promise<PackJob>): Promise<Uint8Array> {
  const job = Promise.resolve(pending);
  const worker = startWorker();
  if (!worker) return job.then(onPage);
  return new Promise<Uint8Array>((resolve, reject) => {
    let started = false;
    let done = false;
    const fail = (err: unknown) => {
      if (done) return;
      done = true;
      worker.terminate();
      reject(err instanceof Error ? err : new Error(String(err)));
    };
    job.catch(fail);
    worker.onmessage = (e: MessageEvent<PackReply | 'ready'>) => {
      if (e.data === 'ready') {
        // The job's bytes go over only once the worker runs: until then the page may still need them.
        job
          .then((ready) => {
            if (done) return;
            started = true;
            return handOver(worker, ready, () => !done);
          })
          .catch(fail);
        return;
      }
      done = true;
      worker.terminate();
      if (e.data.ok) resolve(e.data.bytes);
      else reject(new Error(e.data.error));
    };
    // The worker itself failed (its script did not load, or it ran out of memory): before it took the
    // job, do it on the page; after, its bytes are gone, so the export fails with the reason.
    worker.onerror = (e) => {
      e.preventDefault();
      if (done) return;
      done = true;
      worker.terminate();
      if (!started) job.then(onPage).then(resolve, reject);
      else reject(new Error(e.message || 'The export stopped.'));
    };
  });
}
