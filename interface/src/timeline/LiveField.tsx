// Fields stored at every keystroke. The field keeps its own text while it has the focus, so a reload
// arriving between keystrokes never takes a character back.
import { useEffect, useState, type InputHTMLAttributes, type TextareaHTMLAttributes } from 'react';

function useLiveText(value: string, onChange: (text: string) => void) {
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
      setText(e.target.value);
      onChange(e.target.value);
    },
  };
}

type Live<A> = Omit<A, 'value' | 'onChange' | 'onFocus' | 'onBlur'> & { value: string; onText: (text: string) => void };

export function LiveInput({ value, onText, ...rest }: Live<InputHTMLAttributes<HTMLInputElement>>) {
  return <input {...rest} {...useLiveText(value, onText)} />;
}

export function LiveTextArea({ value, onText, ...rest }: Live<TextareaHTMLAttributes<HTMLTextAreaElement>>) {
  return <textarea {...rest} {...useLiveText(value, onText)} />;
}
