// The frames that show the book: separate documents, so the look's rules never touch the interface
// and the interface's never touch the book. They are sandboxed without scripts; the interface fills
// and measures them from outside.
import { pictureUrl } from '../pictures/store';

/** The sandbox of every book frame: same origin, so fonts and pictures load and the interface can reach in; no scripts. */
export const FRAME_SANDBOX = 'allow-same-origin';

export function frameDocument(headStyle: string, body: string): string {
  return `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><style>${headStyle}</style><style id="look"></style></head><body>${body}</body></html>`;
}

/** Replaces an element's text or markup only when it differs, so an unchanged book is not laid out again. */
export function setText(el: Element | null, text: string): boolean {
  if (!el || el.textContent === text) return false;
  el.textContent = text;
  return true;
}

export function setMarkup(el: Element | null, html: string, last: { html: string }): boolean {
  if (!el || last.html === html) return false;
  el.innerHTML = html;
  last.html = html;
  return true;
}

/** Links in a preview only show where they lead; following one would leave the book. */
export function keepLinksInert(doc: Document): void {
  doc.addEventListener('click', (e) => {
    if ((e.target as Element | null)?.closest?.('a')) e.preventDefault();
  });
}

/**
 * Gives every picture of the book its display address, one after another. `isCurrent` turns false
 * when a newer change has come, which stops the rest.
 */
export async function resolvePictures(root: Element, projectId: string | null, folder: string | null, isCurrent: () => boolean): Promise<void> {
  if (!projectId) return;
  for (const img of Array.from(root.querySelectorAll('img'))) {
    const src = img.getAttribute('src') ?? '';
    if (!src.startsWith('images/')) continue;
    const url = await pictureUrl(projectId, folder, src.slice('images/'.length)).catch(() => undefined);
    if (!isCurrent()) return;
    if (url) img.setAttribute('src', url);
  }
}
