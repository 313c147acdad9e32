// The open editor's save that is waiting for typing to pause. Work that reads or rewrites stored text
// across the project runs it first, so what the writer typed a moment ago is part of what it sees.
type Flush = () => Promise<void>;

let registered: Flush | null = null;

/** The editor registers its pending save here, and null when it goes away. */
export function registerPendingSave(flush: Flush | null): void {
  registered = flush;
}

/** Writes the open editor's waiting save now; nothing happens when none is waiting. */
export async function flushPendingSave(): Promise<void> {
  if (registered) await registered();
}
