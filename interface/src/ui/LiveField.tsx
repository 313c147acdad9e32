// Fields stored at every keystroke. The field keeps its own text while it has the focus, so a reload
// arriving between keystrokes never takes a character back.
import { useEffect, useState, type ComponentProps, type InputHTMLAttributes } from 'react';

function useLiveText(value: string, onText: (text: string) => void, keep: (text: string) => string = (t) => t) {
  const [text, setText] = useState(value);
  const [focused, setFocused] = useState(false);
  useEffect(() => {
    if (!focused) setText(value);
  }, [value, focused]);
  return {
    value: text,
    onFocus: () => setFocused(true),
    onBlur: () => setFocused(false),
    onChange: (e: { target: { value: string } }) => {
      const next = keep(e.target.value);
      setText(next);
      onText(next);
    },
  };
}

/** `keep` filters what is typed (digits only, say) before it is shown and stored. */
type Live<A> = Omit<A, 'value' | 'onChange' | 'onFocus' | 'onBlur'> & { value: string; onText: (text: string) => void; keep?: (text: string) => string };

export function LiveInput({ value, onText, keep, ...rest }: Live<InputHTMLAttributes<HTMLInputElement>>) {
  return <input {...rest} {...useLiveText(value, onText, keep)} />;
}

export function LiveTextArea({ value, onText, keep, ...rest }: Live<ComponentProps<'textarea'>>) {
  return <textarea {...rest} {...useLiveText(value, onText, keep)} />;
}
