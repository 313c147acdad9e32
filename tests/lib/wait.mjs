// Polling for a condition on the test's side, so a slow machine waits longer and a fast one no longer.

/**
 * Resolves once a timer of `ms` set in the page now has fired. Every timer the page set before it with a
 * delay no longer than `ms` has fired by then, in the page's own time, so a check that nothing was done
 * (no save, no second request) can follow whatever the machine's speed.
 */
export const pageTimersPast = (page, ms) => page.evaluate((ms) => new Promise((resolve) => setTimeout(resolve, ms)), ms);

/** Resolves once `condition()` is truthy; rejects with `what` after `timeoutMs`. */
export async function waitUntil(condition, what = 'the condition', timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}
