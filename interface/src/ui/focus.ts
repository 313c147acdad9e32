// Moving the keyboard to where the writer goes next, once the view that holds it has rendered.
import { scrollingBox } from './scrolling';

/**
 * Focuses what `find` returns as soon as it exists, trying once a frame for about half a second;
 * `select` chooses a field's whole text, so typing replaces it.
 */
export function focusWhenReady(find: () => HTMLElement | null, { select = false, frames = 30 } = {}): void {
  const attempt = (left: number) => {
    const el = find();
    if (el && el.isConnected && !el.closest('[inert]')) {
      el.focus();
      if (select && el instanceof HTMLInputElement) el.select();
      revealFocused(el);
      return;
    }
    if (left > 0) requestAnimationFrame(() => attempt(left - 1));
  };
  requestAnimationFrame(() => attempt(frames));
}

/** The first control of a region, or the region itself when it has none. */
export function firstControl(region: HTMLElement | null): HTMLElement | null {
  if (!region) return null;
  return region.querySelector<HTMLElement>('button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex="0"]') ?? region;
}

/**
 * Scrolls a focused element into sight. Focusing alone does not always: rows that are skipped while out of
 * sight (`content-visibility: auto`) take their real size only once laid out, so it is checked again a frame on.
 */
export function revealFocused(el: HTMLElement): void {
  const reveal = () => {
    if (document.activeElement !== el || !el.isConnected || wholeInSight(el)) return;
    el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  };
  reveal();
  requestAnimationFrame(reveal);
}

function wholeInSight(el: HTMLElement): boolean {
  const r = el.getBoundingClientRect();
  const box = scrollingBox(el)?.getBoundingClientRect();
  const top = Math.max(0, box?.top ?? 0);
  const bottom = Math.min(window.innerHeight, box?.bottom ?? window.innerHeight);
  return r.top >= top && r.bottom <= bottom;
}
