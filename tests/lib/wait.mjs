// Waiting in the browser and desktop suites: every wait is for a condition, within a budget that grows
// with the machine's load rather than a fixed sleep.

/**
 * How much longer than usual a wait may take: `TESSALIND_TEST_PATIENCE` (a multiplier, default 1). The
 * budgets written in the tests already hold with three busy threads per core; a slower machine raises it.
 */
const PATIENCE = (() => {
  const n = Number(process.env.TESSALIND_TEST_PATIENCE);
  return Number.isFinite(n) && n > 0 ? n : 1;
})();

/** A wait's budget in milliseconds, stretched by the patience setting. */
export const budget = (ms) => Math.round(ms * PATIENCE);

/**
 * Resolves once a timer of `ms` set in the page now has fired. Every timer the page set before it with a
 * delay no longer than `ms` has fired by then, in the page's own time, so a check that nothing was done
 * (no save, no second request) can follow whatever the machine's speed.
 */
export const pageTimersPast = (page, ms) => page.evaluate((ms) => new Promise((resolve) => setTimeout(resolve, ms)), ms);

/**
 * Resolves once the page has drawn a frame and then run out of queued work: effects React scheduled after
 * a render (a drag measuring its drop targets, say) have run, so a key pressed next meets their result.
 */
export const pageSettled = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestIdleCallback(() => resolve()))));

/** Resolves with the first truthy value of `condition()`; rejects with `what` once the budget is spent. */
export async function waitUntil(condition, what = 'the condition', timeoutMs = 30000, pollMs = 10) {
  const end = Date.now() + budget(timeoutMs);
  for (;;) {
    const v = await condition();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, pollMs));
  }
}
