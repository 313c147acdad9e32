// Keeping the caret in view, and on the middle line when typewriter scrolling is on. Scrolling reads the
// layout of the text, which in a long scene is costly to force in the middle of a keystroke; in the next
// frame the layout is needed anyway, so both kinds of scroll wait for it, reads before the one write.
import { useMemo, useRef } from 'react';
import { TextSelection, type Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { scrollingBox } from '../ui/scrolling';
import { typewriterScroll, type Caret } from './typewriter';

type ScrollCause = 'typing' | 'selection';

/** The box the text scrolls in, found once for each editor element (the walk reads every ancestor's style). */
const boxes = new WeakMap<HTMLElement, HTMLElement>();
function textBox(view: EditorView): HTMLElement | null {
  let box = boxes.get(view.dom);
  if (!box || !box.contains(view.dom) || !/^(auto|scroll)$/.test(getComputedStyle(box).overflowY)) {
    box = scrollingBox(view.dom, true) ?? undefined;
    if (box) boxes.set(view.dom, box);
  }
  return box ?? null;
}

/**
 * The caret's place when the caret is a text caret already inside the visible part of the box the text
 * scrolls in and of the window, else null. Bringing such a caret into view moves nothing, and finding
 * that out the framework's way reads the size and style of every element around the text, which costs
 * more than the keystroke's own edit; typing does so on every key.
 */
function caretInView(view: EditorView): { box: HTMLElement; caret: Caret } | null {
  const { selection } = view.state;
  if (!(selection instanceof TextSelection)) return null;
  const box = textBox(view);
  if (!box) return null;
  let caret: Caret;
  try {
    caret = view.coordsAtPos(selection.head, 1);
  } catch {
    return null;
  }
  const r = box.getBoundingClientRect();
  // The window's size as the framework takes it.
  const doc = view.dom.ownerDocument;
  const viewport = doc.defaultView?.visualViewport;
  const width = viewport ? viewport.width : doc.documentElement.clientWidth;
  const height = viewport ? viewport.height : doc.documentElement.clientHeight;
  const inBox = caret.top >= r.top && caret.bottom <= r.top + box.clientHeight && caret.left >= r.left && caret.right <= r.left + box.clientWidth;
  const inWindow = caret.top >= 0 && caret.bottom <= height && caret.left >= 0 && caret.right <= width;
  return inBox && inWindow ? { box, caret } : null;
}

export function useEditorScrolling(typewriter: boolean) {
  const st = useRef({
    pointer: false,
    frame: 0,
    /** ProseMirror asked to bring the selection into view; done in the next frame. */
    scrollWanted: false,
    /** Set while that deferred scroll runs, so ProseMirror does it itself. */
    scrolling: false,
    typewriterCause: null as ScrollCause | null,
    typewriter,
  });
  st.current.typewriter = typewriter;

  const scrollNextFrame = (view: EditorView) => {
    const s = st.current;
    if (s.frame) return;
    s.frame = requestAnimationFrame(() => {
      s.frame = 0;
      const { scrollWanted, typewriterCause } = s;
      s.scrollWanted = false;
      s.typewriterCause = null;
      if (view.isDestroyed) return;
      const caret = scrollWanted ? caretInView(view) : null;
      if (scrollWanted && !caret) {
        s.scrolling = true;
        try {
          (view as unknown as { scrollToSelection(): void }).scrollToSelection();
        } finally {
          s.scrolling = false;
        }
      }
      if (typewriterCause && s.typewriter) typewriterScroll(view, typewriterCause, caret ?? undefined);
    });
  };

  /** After each transaction: typing and a selection change in one frame scroll once, held as tightly as typing is. */
  const afterTransaction = (view: EditorView, tr: Transaction, typed: boolean) => {
    const s = st.current;
    if (!s.typewriter || (!typed && (!tr.selectionSet || s.pointer))) return;
    s.typewriterCause = typed || s.typewriterCause === 'typing' ? 'typing' : 'selection';
    scrollNextFrame(view);
  };

  // Made once: new props on a later render would make the editor reconfigure its view.
  const editorProps = useMemo(
    () => ({
      handleDOMEvents: {
        mousedown: () => {
          st.current.pointer = true;
          return false;
        },
        keydown: () => {
          st.current.pointer = false;
          return false;
        },
      },
      handleScrollToSelection: (view: EditorView) => {
        if (st.current.scrolling) return false;
        st.current.scrollWanted = true;
        scrollNextFrame(view);
        return true;
      },
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const cancel = () => {
    cancelAnimationFrame(st.current.frame);
    st.current.frame = 0;
  };

  return { afterTransaction, editorProps, cancel };
}
