// JSON of a project file, parsed in a worker when it is large enough to stall the page.
export const OFF_PAGE_FROM = 1024 * 1024;

/** The parsed value; rejects with a SyntaxError for text that is not JSON. */
export async function parseJsonOffPage(text: string): Promise<unknown> {
  if (text.length < OFF_PAGE_FROM || typeof Worker === 'undefined') return JSON.parse(text);
  let worker: Worker;
  try {
    worker = new Worker(new URL('./parseWorker.ts', import.meta.url), { type: 'module' });
  } catch {
    return JSON.parse(text);
  }
  try {
    return await new Promise<unknown>((resolve, reject) => {
      worker.onmessage = (e: MessageEvent<{ ok?: unknown; err?: true }>) =>
        e.data.err ? reject(new SyntaxError('not JSON')) : resolve(e.data.ok);
      // A worker that cannot run leaves the work to the page.
      worker.onerror = (e) => {
        e.preventDefault();
        try {
          resolve(JSON.parse(text));
        } catch (err) {
          reject(err);
        }
      };
      worker.postMessage(text);
    });
  } finally {
    worker.terminate();
  }
}
