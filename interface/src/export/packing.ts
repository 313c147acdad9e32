// The front door to packaging: a worker made for the one job and ended after it, so the window stays
// responsive and the packer's memory is given back. Where no worker can start (tests, a page that
// refuses it) the same code runs on the page.
import type { PackJob, PackReply } from './packWorker';

function startWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./packWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return null;
  }
}

const onPage = async (job: PackJob) => (await import('./packWorker')).pack(job);

export function packInWorker(job: PackJob): Promise<Uint8Array> {
  const worker = startWorker();
  if (!worker) return onPage(job);
  return new Promise<Uint8Array>((resolve, reject) => {
    worker.onmessage = (e: MessageEvent<PackReply>) => {
      worker.terminate();
      if (e.data.ok) resolve(e.data.bytes);
      else reject(new Error(e.data.error));
    };
    // The worker itself failed (its script did not load, or it ran out of memory): do it on the page.
    worker.onerror = (e) => {
      e.preventDefault();
      worker.terminate();
      onPage(job).then(resolve, reject);
    };
    worker.postMessage(job);
  });
}
