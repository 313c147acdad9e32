// Text cut short by its box shows the whole of itself under the pointer. One listener for the page, so every
// list, field and choice that ends in "…" reads in full without each view having to remember a title.

const MARK = 'data-clipped-title';

/** The element's own text as the writer would read it whole. */
function wholeText(el: HTMLElement): string {
  if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) return el.value;
  if (el instanceof HTMLSelectElement) return el.selectedOptions[0]?.text ?? '';
  return (el.textContent ?? '').replace(/\s+/g, ' ').trim();
}

/** Whether the box shows less than its text: cut at the side, or after its last clamped line. */
export function isClipped(el: HTMLElement): boolean {
  if (el instanceof HTMLSelectElement) return chosenTextWidth(el) > contentWidth(el) + 1;
  return el.scrollWidth > el.clientWidth + 1 || el.scrollHeight > el.clientHeight + 1;
}

let measure: CanvasRenderingContext2D | null | undefined;

/** A choice's box does not report its text's width, so the chosen option is measured in its font. */
function chosenTextWidth(el: HTMLSelectElement): number {
  measure ??= document.createElement('canvas').getContext('2d');
  if (!measure) return 0;
  const style = getComputedStyle(el);
  measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  return measure.measureText(el.selectedOptions[0]?.text ?? '').width;
}

function contentWidth(el: HTMLElement): number {
  const style = getComputedStyle(el);
  return el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
}

/** The nearest box, from `from` up, that cuts its text with an ellipsis or holds a value of its own. */
function cuttingBox(from: Element | null): HTMLElement | null {
  for (let el = from, depth = 0; el instanceof HTMLElement && depth < 4; el = el.parentElement, depth++) {
    if (el instanceof HTMLInputElement || el instanceof HTMLSelectElement) return el;
    const style = getComputedStyle(el);
    if (style.textOverflow === 'ellipsis' || style.webkitLineClamp !== 'none') return el;
  }
  return null;
}

/** Gives a cut box a title with its whole text while it is cut; a title of the view's own is left alone. */
export function titleIfClipped(el: HTMLElement): void {
  const ours = el.hasAttribute(MARK);
  if (el.hasAttribute('title') && !ours) return;
  const text = wholeText(el);
  if (text !== '' && isClipped(el)) {
    el.setAttribute('title', text);
    el.setAttribute(MARK, '');
  } else if (ours) {
    el.removeAttribute('title');
    el.removeAttribute(MARK);
  }
}

export function showClippedTextOnHover(doc: Document = document): () => void {
  const over = (e: Event) => {
    const box = cuttingBox(e.target instanceof Element ? e.target : null);
    if (box) titleIfClipped(box);
  };
  doc.addEventListener('pointerover', over, { passive: true });
  doc.addEventListener('focusin', over, { passive: true });
  return () => {
    doc.removeEventListener('pointerover', over);
    doc.removeEventListener('focusin', over);
  };
}
