// The preview's window onto the book: only the section being read and its neighbours are in the frame,
// between two spacers that stand for the sections before and after at their estimated heights, so the
// scroll bar spans the whole book. Scrolling moves the window; a long book never goes into the frame
// whole.

/** Sections kept before and after the one at the top of the view. */
export const WINDOW_BEFORE = 1;
export const WINDOW_AFTER = 2;

/** The first and last section index in the window around `current`, among `count` sections. */
export function windowAround(current: number, count: number): [number, number] {
  if (count === 0) return [0, -1];
  const at = Math.min(Math.max(current, 0), count - 1);
  return [Math.max(0, at - WINDOW_BEFORE), Math.min(count - 1, at + WINDOW_AFTER)];
}

/** The section whose estimated span holds `offset`, given each section's estimated height. */
export function sectionAtOffset(heights: number[], offset: number): number {
  let top = 0;
  for (let i = 0; i < heights.length; i++) {
    top += heights[i]!;
    if (offset < top) return i;
  }
  return Math.max(0, heights.length - 1);
}

/** Pixels a character of markup takes before any section was measured. */
const FIRST_GUESS_PX_PER_CHAR = 0.45;

export class PreviewWindow {
  private sections: string[] = [];
  private current = 0;
  private shown: [number, number] = [0, -1];
  private pxPerChar = FIRST_GUESS_PX_PER_CHAR;
  private before: HTMLElement;
  private after: HTMLElement;
  private frameRequest = 0;
  /** Called after sections came into the frame, with their elements. */
  onShown: (elements: HTMLElement[]) => void = () => {};

  constructor(
    private readonly root: HTMLElement,
    private readonly view: Window,
  ) {
    const doc = root.ownerDocument;
    this.before = doc.createElement('div');
    this.after = doc.createElement('div');
    this.before.className = 'window-space';
    this.after.className = 'window-space';
    root.replaceChildren(this.before, this.after);
    view.addEventListener('scroll', this.onScroll, { passive: true });
  }

  dispose() {
    this.view.removeEventListener('scroll', this.onScroll);
    this.view.cancelAnimationFrame(this.frameRequest);
    this.root.replaceChildren();
  }

  /** New sections (an edit, a new look): the window stays where the reader is. */
  setSections(sections: string[]) {
    const old = this.sections;
    this.sections = sections;
    this.render(Math.min(this.current, Math.max(0, sections.length - 1)), old);
  }

  private estimate = (i: number) => Math.max(24, this.sections[i]!.length * this.pxPerChar);

  private onScroll = () => {
    this.view.cancelAnimationFrame(this.frameRequest);
    this.frameRequest = this.view.requestAnimationFrame(() => this.follow());
  };

  /** Moves the window when the top of the view has left the section it was on. */
  private follow() {
    const top = this.view.scrollY;
    const elements = this.sectionElements();
    let current = -1;
    for (const el of elements) {
      const box = el.offsetTop;
      if (box <= top + 1 && box + el.offsetHeight > top) current = Number(el.dataset.section);
    }
    // In a spacer: the sections' estimated heights say which one the reader moved to.
    if (current < 0) current = sectionAtOffset(this.sections.map((_, i) => this.estimate(i)), top);
    if (current !== this.current) this.render(current);
  }

  private sectionElements(): HTMLElement[] {
    return [...this.root.querySelectorAll<HTMLElement>(':scope > [data-section]')];
  }

  /**
   * Shows the window around `current`. A section kept in the frame keeps its place on screen, so the
   * reader sees no jump while the spacers change; `old` names the markup the kept elements hold.
   */
  private render(current: number, old: string[] = this.sections) {
    const [first, last] = windowAround(current, this.sections.length);
    const anchor = this.root.querySelector<HTMLElement>(`:scope > [data-section="${current}"]`);
    const anchorTop = anchor ? anchor.offsetTop - this.view.scrollY : null;
    const kept = new Map(this.sectionElements().map((el) => [Number(el.dataset.section), el]));
    const doc = this.root.ownerDocument;
    const added: HTMLElement[] = [];
    const wanted: HTMLElement[] = [];
    for (let i = first; i <= last; i++) {
      let el = kept.get(i);
      kept.delete(i);
      if (!el || old[i] !== this.sections[i]) {
        const fresh = doc.createElement('div');
        fresh.dataset.section = String(i);
        fresh.innerHTML = this.sections[i]!;
        if (el) el.replaceWith(fresh);
        el = fresh;
        added.push(fresh);
      }
      wanted.push(el);
    }
    for (const el of kept.values()) el.remove();
    this.after.before(...wanted);
    this.current = current;
    this.shown = [first, last];
    // What the shown sections measure tells how tall the others will be.
    let chars = 0;
    let height = 0;
    for (const el of wanted) {
      chars += this.sections[Number(el.dataset.section)]!.length;
      height += el.offsetHeight;
    }
    if (chars > 0 && height > 0) this.pxPerChar = height / chars;
    let above = 0;
    for (let i = 0; i < first; i++) above += this.estimate(i);
    let below = 0;
    for (let i = last + 1; i < this.sections.length; i++) below += this.estimate(i);
    this.before.style.height = `${Math.round(above)}px`;
    this.after.style.height = `${Math.round(below)}px`;
    const now = this.root.querySelector<HTMLElement>(`:scope > [data-section="${current}"]`);
    if (now && anchorTop !== null) this.view.scrollTo(0, now.offsetTop - anchorTop);
    else if (now && !anchor && this.view.scrollY > 0) this.view.scrollTo(0, now.offsetTop);
    if (added.length) this.onShown(added);
  }

  /** The indices of the sections in the frame. */
  get window(): [number, number] {
    return this.shown;
  }
}
