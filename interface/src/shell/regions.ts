// F6 and Shift+F6 move the keyboard between the window's regions (rail, side panel, centre, inspector),
// as desktop programs do, so that no region is dozens of Tab presses away. Each region gets back the
// control that last had the focus in it; the centre gives the text its caret.
import { windowEditor } from '../editor/SceneEditor';

/** The regions in their order on screen, each found by what it is. */
const REGION_SELECTORS = ['nav[aria-label="Views"]', 'nav[aria-label="Project"]', 'main', 'aside[aria-label="Inspector"]'] as const;

const lastFocused = new WeakMap<Element, HTMLElement>();

function regions(): HTMLElement[] {
  return REGION_SELECTORS.map((s) => document.querySelector<HTMLElement>(`[data-testid="main-layout"] ${s}`)).filter(
    (r): r is HTMLElement => !!r && !r.closest('[inert]') && r.getClientRects().length > 0 && r.getBoundingClientRect().width > 0,
  );
}

const focusable =
  'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [contenteditable="true"], [tabindex]:not([tabindex="-1"]), a[href]';

function visible(el: HTMLElement): boolean {
  return el.isConnected && el.getClientRects().length > 0 && !el.closest('[hidden], [inert]');
}

/** Where the keyboard lands in a region: its last focused control, the text in the centre, else its first control. */
function landingIn(region: HTMLElement): HTMLElement {
  const last = lastFocused.get(region);
  if (last && visible(last) && region.contains(last)) return last;
  const text = region.querySelector<HTMLElement>('.ProseMirror[contenteditable="true"]');
  if (text && visible(text)) return text;
  const first = [...region.querySelectorAll<HTMLElement>(focusable)].find(visible);
  if (first) return first;
  if (!region.hasAttribute('tabindex')) region.tabIndex = -1;
  return region;
}

/**
 * A focus asked for by key is shown: WebKit otherwise shows a focus that a script moves only when the
 * focus before it was shown, so after a click on a button F6 would land without a ring.
 */
const shownFocus: FocusOptions & { focusVisible: boolean } = { focusVisible: true };

/** Moves the focus to the next region (or the previous one, `back`) from where it is now. */
export function moveBetweenRegions(back: boolean): void {
  // An open dialog keeps the keyboard until it closes.
  if (document.querySelector('[role="dialog"]')) return;
  const all = regions();
  if (all.length === 0) return;
  const here = all.findIndex((r) => r.contains(document.activeElement));
  const next = here < 0 ? (back ? all.length - 1 : 0) : (here + (back ? all.length - 1 : 1)) % all.length;
  const target = landingIn(all[next]);
  const editor = windowEditor();
  // The text takes the keyboard with its caret where it was, not where the browser would put it.
  if (editor && !editor.isDestroyed && editor.view.dom === target) editor.view.focus();
  else target.focus(shownFocus);
}

/** Remembers the control last focused in each region. */
export function trackRegionFocus(e: FocusEvent): void {
  const el = e.target as HTMLElement | null;
  if (!el || !(el instanceof HTMLElement)) return;
  for (const r of regions()) if (r !== el && r.contains(el)) lastFocused.set(r, el);
}
