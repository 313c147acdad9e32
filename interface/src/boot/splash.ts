// The splash is painted by index.html before any script; the script only takes it away.
import { scriptStartedAt } from './start';

export const SPLASH_MIN_MS = 500;
export const SPLASH_FADE_MS = 220;
export const SPLASH_DEADLINE_MS = 15000;

let removing = false;

/** Fades the splash out no sooner than its minimum time; only the first call does anything. */
export function removeSplash(): void {
  if (removing) return;
  removing = true;
  const splash = document.getElementById('splash');
  if (!splash) return;
  const wait = Math.max(0, SPLASH_MIN_MS - (performance.now() - scriptStartedAt));
  const fade = () =>
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        splash.classList.add('done');
        setTimeout(() => splash.remove(), SPLASH_FADE_MS);
      }),
    );
  if (wait > 0) setTimeout(fade, wait);
  else fade();
}

/** Arms the deadline after which the splash goes even when loading never ends. */
export function armSplashDeadline(): void {
  const left = Math.max(0, SPLASH_DEADLINE_MS - (performance.now() - scriptStartedAt));
  setTimeout(removeSplash, left);
}

export function logStartupTimings(): void {
  const nav = performance.getEntriesByType?.('navigation')[0] as PerformanceNavigationTiming | undefined;
  const parsed = nav ? String(Math.round(nav.domInteractive)) : '?';
  console.info(
    `Tessalind start-up: document parsed at ${parsed} ms, ready at ${Math.round(performance.now())} ms ` +
      '(both measured from the webview starting, which is itself after the window appears)',
  );
}
