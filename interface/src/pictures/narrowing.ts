// The front door to narrowing off the page's thread: a worker for the one picture, ended after it.
// Undefined where no worker can start or it cannot narrow there, so the caller narrows on the page.
import type { NarrowReply } from './narrowWorker';

export function narrowInWorker(bytes: Uint8Array, mime: string, maxWidth: number, quality: number): Promise<NarrowReply> {
  if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') return Promise.resolve(undefined);
  let worker: Worker;
  try {
    worker = new Worker(new URL('./narrowWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return Promise.resolve(undefined);
  }
  return new Promise((resolve) => {
    worker.onmessage = (e: MessageEvent<NarrowReply>) => {
      worker.terminate();
      resolve(e.data);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      worker.terminate();
      resolve(undefined);
    };
    // A copy: the caller keeps its bytes.
    worker.postMessage({ bytes, mime, maxWidth, quality });
  });
}
