// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers({ toFake: ['setTimeout', 'requestAnimationFrame', 'performance'] });
  document.body.innerHTML = '<div id="splash"></div><div id="root"></div>';
});
afterEach(() => vi.useRealTimers());

const splash = () => document.getElementById('splash');

describe('splash', () => {
  it('stays until 500 ms after the script started, then fades over 220 ms', async () => {
    await import('./start');
    const { removeSplash } = await import('./splash');
    vi.advanceTimersByTime(100);
    removeSplash();
    removeSplash();
    vi.advanceTimersByTime(399);
    expect(splash()?.classList.contains('done')).toBe(false);
    vi.advanceTimersByTime(1 + 40);
    expect(splash()?.classList.contains('done')).toBe(true);
    vi.advanceTimersByTime(220);
    expect(splash()).toBeNull();
  });

  it('goes after 15 s when loading never ends', async () => {
    await import('./start');
    const { armSplashDeadline } = await import('./splash');
    armSplashDeadline();
    vi.advanceTimersByTime(14999);
    expect(splash()).not.toBeNull();
    vi.advanceTimersByTime(1 + 40 + 220);
    expect(splash()).toBeNull();
  });
});
