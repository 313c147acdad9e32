// Writes that wait on a timer (the editor's pause, a debounced field) register here, so that a
// save, a switch of project, a close and the window's end can send them out first.

type Flush = () => Promise<void>;
const flushes = new Set<Flush>();

/** Registers a flush; the returned function unregisters it. */
export function registerPendingWrite(flush: Flush): () => void {
  flushes.add(flush);
  return () => void flushes.delete(flush);
}

/** Runs every registered flush; one that fails is reported and does not stop the others. */
export async function flushPendingWrites(): Promise<void> {
  for (const flush of [...flushes]) {
    try {
      await flush();
    } catch (e) {
      console.warn('Could not write a pending change:', e);
    }
  }
}
