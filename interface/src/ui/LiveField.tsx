// Fields stored at every keystroke, one field per thing stored (key it by what it edits). What the
// field shows is what is stored: while it has the focus it keeps its own text, so a reload arriving
// between keystrokes never takes a character back; when it loses the focus or goes away (a view or
// project change) it stores what it shows once more if the store holds something else, and until the
// store has caught up it keeps showing its own text rather than an older echo of it. One write is on
// its way at a time, and keystrokes meanwhile leave only their newest text to follow it, so quick
// typing never builds a queue of writes that the database falls behind. When the page goes, a text not
// yet confirmed stored is also kept in local storage for the next start, with the text it replaces.
import { useEffect, useRef, useState, type ComponentProps, type InputHTMLAttributes } from 'react';
import { registerPendingWrite } from '../db/pending';
import type { TextTarget } from '../db/unsent';

function useLiveText(value: string, onText: (text: string) => unknown, target: TextTarget, keep: (text: string) => string = (t) => t) {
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
  const onTextRef = useRef(onText);
  onTextRef.current = onText;

  const write = (text: string) => {
    const done = (async () => onTextRef.current(text))().then(
      () => void (confirmed.current = text),
      () => undefined,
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
    const unregister = registerPendingWrite(async () => {
      settleRef.current();
      sendNextRef.current();
      while (writing.current) await writing.current.done;
    }, 'field', () =>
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
    onFocus: () => {
      focused.current = true;
    },
    onBlur: () => {
      focused.current = false;
      settle();
    },
    onChange: (e: { target: { value: string } }) => {
      const next = keep(e.target.value);
      shown.current = next;
      setText(next);
      store(next);
    },
  };
}

/**
 * `onText` stores a text and settles when it is stored; `target` names what it writes, so a text the
 * page could not store is stored at the next start. `keep` filters what is typed (digits only, say)
 * before it is shown and stored.
 */
type Live<A> = Omit<A, 'value' | 'onChange' | 'onFocus' | 'onBlur' | 'target'> & {
  value: string;
  onText: (text: string) => unknown;
  target: TextTarget;
  keep?: (text: string) => string;
};

export function LiveInput({ value, onText, target, keep, ...rest }: Live<InputHTMLAttributes<HTMLInputElement>>) {
  return <input {...rest} {...useLiveText(value, onText, target, keep)} />;
}

export function LiveTextArea({ value, onText, target, keep, ...rest }: Live<ComponentProps<'textarea'>>) {
  return <textarea {...rest} {...useLiveText(value, onText, target, keep)} />;
}
