// Finding the box that scrolls an element.

/** The nearest enclosing box that scrolls vertically; with `any`, also one whose content fits it for now. */
export function scrollingBox(from: HTMLElement, any = false): HTMLElement | null {
  for (let el = from.parentElement; el; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && (any || el.scrollHeight > el.clientHeight)) return el;
  }
  return null;
}
