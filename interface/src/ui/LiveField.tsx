// Every text field that stores what is typed is one of these, one field per thing stored (key it by what
// it edits). A character typed is either stored or kept in local storage before the page can go: the
// field stores at every keystroke, after a pause, or when it is left (`pause`), and until a write is
// confirmed stored, a page that goes leaves a record of the text with the text it replaces, which the
// next start stores where the row is unchanged. Every write is awaited by the one flush a save, a switch
// of project and a close run first.
//
// What the field shows is what is stored: while it has the focus it keeps its own text, so a reload
// arriving between keystrokes (its own late save, or the same text typed elsewhere) never takes a
// character back nor moves the caret; when it loses the focus or goes away it stores what it shows once
// more if the store holds something else, and until the store has caught up it keeps showing its own
// text rather than an older echo of it. One write is on its way at a time, and keystrokes meanwhile leave
// only their newest text to follow it, so quick typing never builds a queue of writes.
import {
  useEffect,
  useRef,
  useState,
  type ComponentProps,
  type FocusEvent,
  type FocusEventHandler,
  type InputHTMLAttributes,
} from 'react';
import { registerPendingWrite } from '../db/pending';
import type { TextTarget } from '../db/unsent';

/** The pause after the last keystroke before a field that does not store at every keystroke stores. */
export const TYPING_PAUSE_MS = 300;

function useLiveText<E extends HTMLInputElement | HTMLTextAreaElement>(
  value: string,
  onText: (text: string) => unknown,
  target: TextTarget,
  keep: (text: string) => string = (t) => t,
  pause = 0,
  onFocus?: FocusEventHandler<E>,
  onBlur?: FocusEventHandler<E>,
) {
  const [text, setText] = useState(value);
  const shown = useRef(value);
  const outside = useRef(value);
  /** The newest text known to be stored: a finished write's, or one the store brought from elsewhere. */
  const confirmed = useRef(value);
  const targetRef = useRef(target);
  targetRef.current = target;
  const focused = useRef(false);
  /** Texts stored from here whose reload may still arrive. */
  const sent = useRef(new Set<string>());
  /** The write on its way and its text; the newest text typed meanwhile, which follows it. */
  const writing = useRef<{ done: Promise<unknown>; text: string } | null>(null);
  const next = useRef<string | null>(null);
  /** The pause after typing, while one runs. */
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const onTextRef = useRef(onText);
  onTextRef.current = onText;

  const write = (text: string) => {
    const done = (async () => onTextRef.current(text))().then(
      () => void (confirmed.current = text),
      (e: unknown) => console.warn('Could not store a field:', e),
    );
    const mine = { done, text };
    writing.current = mine;
    void done.then(() => {
      if (writing.current === mine) writing.current = null;
      sendNext();
    });
  };
  /** Sends the text waiting behind a write now; the database keeps writes in the order they start. */
  const sendNext = () => {
    const text = next.current;
    next.current = null;
    if (text !== null) write(text);
  };
  const store = (text: string) => {
    sent.current.add(text);
    if (writing.current) next.current = text;
    else write(text);
  };
  /** Stores what the field shows unless the store holds it or it is already on its way. */
  const settle = () => {
    clearTimeout(timer.current);
    timer.current = undefined;
    const text = shown.current;
    if (text === outside.current || next.current === text || (next.current === null && writing.current?.text === text)) return;
    store(text);
  };
  const settleRef = useRef(settle);
  settleRef.current = settle;
  const sendNextRef = useRef(sendNext);
  sendNextRef.current = sendNext;

  useEffect(() => {
    outside.current = value;
    if (!sent.current.has(value)) confirmed.current = value;
    if (focused.current) return;
    if (value === shown.current) {
      sent.current.clear();
      return;
    }
    // An older text of our own coming back: the newest is on its way.
    if (sent.current.has(value)) return;
    sent.current.clear();
    shown.current = value;
    setText(value);
  }, [value]);

  // A save, a switch of project or a close waits for what was typed here, and a page that goes sends
  // it before its handler returns and keeps it for the next start; a field that goes away stores what
  // it showed.
  useEffect(() => {
    const unregister = registerPendingWrite(
      async () => {
        settleRef.current();
        sendNextRef.current();
        while (writing.current) await writing.current.done;
      },
      'field',
      () =>
        shown.current === confirmed.current
          ? undefined
          : { target: targetRef.current, text: shown.current, base: confirmed.current, sending: writing.current?.text },
    );
    return () => {
      settleRef.current();
      // Still registered until its writes are done, so a page that goes meanwhile keeps the text.
      void (async () => {
        while (writing.current) await writing.current.done;
        unregister();
      })();
    };
  }, []);

  return {
    value: text,
    onFocus: (e: FocusEvent<E>) => {
      focused.current = true;
      onFocus?.(e);
    },
    onBlur: (e: FocusEvent<E>) => {
      focused.current = false;
      settle();
      onBlur?.(e);
    },
    onChange: (e: { target: { value: string } }) => {
      const typed = keep(e.target.value);
      shown.current = typed;
      setText(typed);
      if (pause === 0) store(typed);
      else {
        clearTimeout(timer.current);
        if (Number.isFinite(pause)) timer.current = setTimeout(() => settleRef.current(), pause);
      }
    },
  };
}

/**
 * `onText` stores a text and settles when it is stored (return its promise); `target` names what it
 * writes, so a text the page could not store is stored at the next start. `keep` filters what is typed
 * (digits only, say) before it is shown and stored. `pause`: 0 stores at every keystroke, a number of
 * milliseconds after typing stops, Infinity only when the field is left (and on a flush).
 */
type Live<A> = Omit<A, 'value' | 'onChange' | 'target'> & {
  value: string;
  onText: (text: string) => unknown;
  target: TextTarget;
  keep?: (text: string) => string;
  pause?: number;
};

export function LiveInput({ value, onText, target, keep, pause, onFocus, onBlur, ...rest }: Live<InputHTMLAttributes<HTMLInputElement>>) {
  return <input {...rest} {...useLiveText(value, onText, target, keep, pause, onFocus, onBlur)} />;
}

export function LiveTextArea({ value, onText, target, keep, pause, onFocus, onBlur, ...rest }: Live<ComponentProps<'textarea'>>) {
  return <textarea {...rest} {...useLiveText(value, onText, target, keep, pause, onFocus, onBlur)} />;
}
