// The open editor's typing that has not reached the database yet. Changes made elsewhere to the
// same rows (replacing, undo) write it out first, so they work on the newest text and never lose it.
type Flush = () => Promise<void>;
let pending: Flush | null = null;

export function registerPendingSave(flush: Flush | null): void {
  pending = flush;
}

export async function flushPendingSave(): Promise<void> {
  if (pending) await pending();
}
