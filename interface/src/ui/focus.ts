// Moving the keyboard to where the writer goes next, once the view that holds it has rendered.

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
