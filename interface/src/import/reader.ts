// A manuscript file read into a book by a worker of its own, ended as soon as it answers so that the
// memory a big file needed goes with it. Where no worker can be started the same code runs here.
import type { ReadBook, ReadReply } from './worker';

export type { ReadBook };

export async function readManuscriptBook(bytes: Uint8Array, markdown: boolean): Promise<ReadBook> {
  let worker: Worker;
  try {
    worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
  } catch {
    return (await import('./worker')).readBook({ bytes, markdown });
  }
  return new Promise<ReadBook>((resolve, reject) => {
    worker.onmessage = (e: MessageEvent<ReadReply>) => {
      worker.terminate();
      if (e.data.ok) resolve(e.data.value);
      else reject(new Error(e.data.error));
    };
    worker.onerror = (e) => {
      worker.terminate();
      reject(new Error(e.message || 'the reader stopped before it finished.'));
    };
    worker.postMessage({ bytes, markdown }, [bytes.buffer]);
  });
}
