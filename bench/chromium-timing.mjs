// Timing helpers shared by the benchmarks that drive the built interface in headless Chromium.
import { serveInterface } from '../tests/lib/serve.mjs';
import { launchBrowser } from '../tests/lib/browser.mjs';

/** The `--runs N` (or another `--name N`) argument, else the default. */
export function numberArg(name, fallback, args = process.argv.slice(2)) {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args[at + 1]) : fallback;
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/**
 * Runs in the page (`page.addInitScript(watchFrames)`): keeps the longest animation frame in
 * `window.__longest`, or null where the browser does not report long animation frames.
 */
export function watchFrames() {
  window.__longest = 0;
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) {
        if (e.duration <= window.__longest) continue;
        window.__longest = e.duration;
        // What filled it: the scripts the browser names, and the style, layout and paint after them.
        window.__longestParts = {
          render: e.renderStart ? e.startTime + e.duration - e.renderStart : 0,
          layout: e.styleAndLayoutStart ? e.startTime + e.duration - e.styleAndLayoutStart : 0,
          scripts: e.scripts.map((x) => ({
            what: `${x.invoker} ${x.sourceFunctionName} ${x.sourceURL.split('/').pop()}:${x.sourceCharPosition}`,
            ms: Math.round(x.duration),
            layout: Math.round(x.forcedStyleAndLayoutDuration),
          })),
        };
      }
    }).observe({ type: 'long-animation-frame', buffered: false });
  } catch {
    window.__longest = null;
  }
}

/** Times `action` until `until` resolves; with the longest animation frame meanwhile (see `watchFrames`). */
export async function timed(page, action, until) {
  await page.evaluate(() => {
    if (window.__longest !== null) (window.__longest = 0), (window.__longestParts = null);
  });
  const t0 = performance.now();
  const [result] = await Promise.all([until(), action()]);
  const ms = performance.now() - t0;
  const frame = await page.evaluate(() => window.__longest);
  return { ms, frame, result };
}

/**
 * Prints one line a measure: the median time of its runs, the longest animation frame seen in any of them,
 * the size of the download where `sizeKey` names the measure that has one, and "OVER 2 s" past `limitMs`.
 */
export function reportRows(rows, labels, { runs, limitMs, pad, sizeKey }) {
  for (const [label, key] of labels) {
    const ms = median(rows[key].map((r) => r.ms));
    const frame = Math.max(...rows[key].map((r) => r.frame ?? 0));
    const size = key === sizeKey ? `, ${(rows[key][0].size / 1024).toFixed(0)} KiB` : '';
    console.log(`  ${label.padEnd(pad)} ${ms.toFixed(0).padStart(5)} ms median of ${runs}, longest frame ${frame.toFixed(0)} ms${size}${ms > limitMs ? '  OVER 2 s' : ''}`);
  }
}

/** Serves the built interface and runs `fn(browser, url)` in headless Chromium, closing both after it. */
export async function withInterface(fn) {
  const server = await serveInterface();
  const browser = await launchBrowser();
  try {
    await fn(browser, server.url);
  } finally {
    await browser.close();
    await server.close();
  }
}

/** Ends a trace started with `transferMode: 'ReturnAsStream'` and answers its events. */
export async function endTrace(cdp) {
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  const { stream } = await done;
  let text = '';
  for (;;) {
    const chunk = await cdp.send('IO.read', { handle: stream });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, 'base64').toString() : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send('IO.close', { handle: stream });
  const parsed = JSON.parse(text);
  return Array.isArray(parsed) ? parsed : parsed.traceEvents;
}
