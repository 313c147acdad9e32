// Fields stored at every keystroke, one field per thing stored (key it by what it edits). What the
// field shows is what is stored: while it has the focus it keeps its own text, so a reload arriving
// between keystrokes never takes a character back; when it loses the focus or goes away (a view or
// project change) it stores what it shows once more if the store holds something else, and until the
// store has caught up it keeps showing its own text rather than an older echo of it.
import { useEffect, useRef, useState, type ComponentProps, type InputHTMLAttributes } from 'react';
import { registerPendingWrite } from '../db/pending';

function useLiveText(value: string, onText: (text: string) => unknown, keep: (text: string) => string = (t) => t) {
  const [text, setText] = useState(value);
  const shown = useRef(value);
  const outside = useRef(value);
  const focused = useRef(false);
  /** Texts stored from here whose reload may still arrive. */
  const sent = useRef(new Set<string>());
  const writing = useRef(new Set<Promise<unknown>>());
  const onTextRef = useRef(onText);
  onTextRef.current = onText;

  const store = (next: string) => {
    sent.current.add(next);
    const written = Promise.resolve(onTextRef.current(next)).catch(() => undefined);
    writing.current.add(written);
    void written.finally(() => writing.current.delete(written));
  };
  /** Stores what the field shows unless the store already holds it. */
  const settle = () => {
    if (shown.current !== outside.current) store(shown.current);
  };
  const settleRef = useRef(settle);
  settleRef.current = settle;

  useEffect(() => {
    outside.current = value;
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

  // A save, a switch of project or a close waits for what was typed here; a field that goes away
  // stores what it showed.
  useEffect(() => {
    const unregister = registerPendingWrite(async () => {
      settleRef.current();
      await Promise.all([...writing.current]);
    });
    return () => {
      unregister();
      settleRef.current();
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

/** `keep` filters what is typed (digits only, say) before it is shown and stored. */
type Live<A> = Omit<A, 'value' | 'onChange' | 'onFocus' | 'onBlur'> & { value: string; onText: (text: string) => unknown; keep?: (text: string) => string };

export function LiveInput({ value, onText, keep, ...rest }: Live<InputHTMLAttributes<HTMLInputElement>>) {
  return <input {...rest} {...useLiveText(value, onText, keep)} />;
}

export function LiveTextArea({ value, onText, keep, ...rest }: Live<ComponentProps<'textarea'>>) {
  return <textarea {...rest} {...useLiveText(value, onText, keep)} />;
}
