// Keeping the caret in view, and on the middle line when typewriter scrolling is on. Scrolling reads the
// layout of the text, which in a long scene is costly to force in the middle of a keystroke; in the next
// frame the layout is needed anyway, so both kinds of scroll wait for it, reads before the one write.
import { useMemo, useRef } from 'react';
import type { Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { typewriterScroll } from './typewriter';

type ScrollCause = 'typing' | 'selection';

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
      if (scrollWanted) {
        s.scrolling = true;
        try {
          (view as unknown as { scrollToSelection(): void }).scrollToSelection();
        } finally {
          s.scrolling = false;
        }
      }
      if (typewriterCause && s.typewriter) typewriterScroll(view, typewriterCause);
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
