// Draft fields: typing keeps a draft and commits it after a pause, on blur, or on flush.
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type ChangeEvent,
  type FocusEvent,
  type FocusEventHandler,
  type InputHTMLAttributes,
  type TextareaHTMLAttributes,
} from 'react';
import { registerPendingWrite } from '../db/pending';

export const COMMIT_DELAY_MS = 300;

export function useDebouncedDraft(value: string, commit: (text: string) => unknown, delay = COMMIT_DELAY_MS) {
  const [draft, setDraftState] = useState(value);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const pending = useRef<string | null>(null);
  const commitRef = useRef(commit);
  commitRef.current = commit;

  // An outside change replaces the draft only while nothing typed is waiting.
  useEffect(() => {
    if (pending.current === null) setDraftState(value);
  }, [value]);

  const flush = useCallback(() => {
    clearTimeout(timer.current);
    const text = pending.current;
    pending.current = null;
    if (text !== null) return commitRef.current(text);
  }, []);

  const setDraft = useCallback(
    (text: string) => {
      setDraftState(text);
      pending.current = text;
      clearTimeout(timer.current);
      timer.current = setTimeout(flush, delay);
    },
    [delay, flush],
  );

  // A field that goes away keeps what was typed, and a save or a switch of project takes it first.
  useEffect(() => {
    const unregister = registerPendingWrite(async () => void (await flush()));
    return () => {
      unregister();
      void flush();
    };
  }, [flush]);

  return { draft, setDraft, flush };
}

/** Enter and Escape end the editing of a one-line field, which commits its draft on blur. */
export function leaveOnEnterOrEscape(e: React.KeyboardEvent<HTMLElement>) {
  if (e.key === 'Enter' || e.key === 'Escape') {
    e.preventDefault();
    e.currentTarget.blur();
  }
}

type DraftFieldProps<Attributes> = Omit<Attributes, 'value' | 'onChange'> & {
  value: string;
  onCommit: (text: string) => unknown;
  delay?: number;
};

/** A field's value, onChange and onBlur: typing fills the draft, leaving the field commits it. */
function useDraftField<E extends HTMLInputElement | HTMLTextAreaElement>(
  value: string,
  onCommit: (text: string) => unknown,
  delay: number | undefined,
  onBlur: FocusEventHandler<E> | undefined,
) {
  const { draft, setDraft, flush } = useDebouncedDraft(value, onCommit, delay);
  return {
    value: draft,
    onChange: (e: ChangeEvent<E>) => setDraft(e.target.value),
    onBlur: (e: FocusEvent<E>) => {
      void flush();
      onBlur?.(e);
    },
  };
}

export function DebouncedInput({ value, onCommit, delay, onBlur, ...rest }: DraftFieldProps<InputHTMLAttributes<HTMLInputElement>>) {
  return <input {...rest} {...useDraftField(value, onCommit, delay, onBlur)} />;
}

export function DebouncedTextArea({
  value,
  onCommit,
  delay,
  onBlur,
  ...rest
}: DraftFieldProps<TextareaHTMLAttributes<HTMLTextAreaElement>>) {
  return <textarea {...rest} {...useDraftField(value, onCommit, delay, onBlur)} />;
}
