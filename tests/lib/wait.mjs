// Polling for a condition on the test's side, so a slow machine waits longer and a fast one no longer.

/** Resolves once `condition()` is truthy; rejects with `what` after `timeoutMs`. */
export async function waitUntil(condition, what = 'the condition', timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}
