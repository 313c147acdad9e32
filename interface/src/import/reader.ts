// A manuscript file read into a book by a worker of its own, ended as soon as it answers so that the
// memory a big file needed goes with it. Where no worker can be started the same code runs here.
import { WorkerStopped, workerClient } from '../db/workers';
import type { ReadBook, ReadRequest } from './worker';

export type { ReadBook };

export const READER_STOPPED = 'the reader stopped before it finished.';

const onPage = async (request: ReadRequest) => (await import('./worker')).readBook(request);

export async function readManuscriptBook(bytes: Uint8Array, markdown: boolean): Promise<ReadBook> {
  if (typeof Worker === 'undefined') return onPage({ bytes, markdown });
  const client = workerClient<ReadRequest, ReadBook>({
    start: () => new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' }),
    stopped: READER_STOPPED,
  });
  // The page keeps its copy until the worker has taken the job: a worker that never ran leaves it here.
  const copy = bytes.slice();
  try {
    return await client.ask({ bytes: copy, markdown }, [copy.buffer]);
  } catch (err) {
    if (err instanceof WorkerStopped && !err.ran) return onPage({ bytes, markdown });
    throw err;
  } finally {
    client.end();
  }
}
