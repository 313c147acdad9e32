// Typewriter scrolling: keeps the caret's line near the middle of the scrolling box.
import type { EditorView } from '@tiptap/pm/view';
import { scrollingBox } from '../ui/scrolling';

/** Where the caret line is held, as a share of the box height. */
export const TARGET_SHARE = 0.42;
/** Distances below these shares of the box height do not scroll; typing holds the line tighter. */
export const TYPING_SLACK = 0.09;
export const SELECTION_SLACK = 0.18;

export interface Caret {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/** `known`: the box and caret place already read in this frame, with nothing scrolled since. */
export function typewriterScroll(view: EditorView, cause: 'typing' | 'selection', known?: { box: HTMLElement; caret: Caret }): void {
  if (view.isDestroyed) return;
  const overflows = known && known.box.scrollHeight > known.box.clientHeight;
  const box = overflows ? known.box : scrollingBox(view.dom);
  if (!box) return;
  const caret = overflows ? known.caret : view.coordsAtPos(view.state.selection.head);
  const height = box.clientHeight;
  const y = (caret.top + caret.bottom) / 2 - box.getBoundingClientRect().top;
  const d = y - TARGET_SHARE * height;
  if (Math.abs(d) < (cause === 'typing' ? TYPING_SLACK : SELECTION_SLACK) * height) return;
  const max = box.scrollHeight - height;
  box.scrollTop = Math.min(Math.max(box.scrollTop + d, 0), max);
}
