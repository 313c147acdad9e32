// The dialog kit: a modal card, and the prompt and confirm forms built on it.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { X } from 'lucide-react';
import './modal.css';

export interface ModalProps {
  title: string;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
  wide?: boolean;
  large?: boolean;
  closeOnBackdrop?: boolean;
}

/** The open dialogs, the most recently opened last. */
const openModals: object[] = [];

const tabbable =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

/** Keeps Tab inside the card: from the last stop to the first and back. */
function holdTab(e: KeyboardEvent, card: HTMLElement) {
  const stops = [...card.querySelectorAll<HTMLElement>(tabbable)].filter((el) => el.offsetParent !== null || el === document.activeElement);
  if (stops.length === 0) {
    e.preventDefault();
    card.focus();
    return;
  }
  const first = stops[0];
  const last = stops[stops.length - 1];
  const at = document.activeElement;
  if (e.shiftKey && (at === first || at === card || !card.contains(at))) {
    e.preventDefault();
    last.focus();
  } else if (!e.shiftKey && (at === last || !card.contains(at))) {
    e.preventDefault();
    first.focus();
  }
}

export function Modal({ title, onClose, children, footer, wide, large, closeOnBackdrop = false }: ModalProps) {
  const card = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const me = {};
    openModals.push(me);
    // Focus goes back where it came from when the dialog closes, as the writer expects.
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const onKey = (e: KeyboardEvent) => {
      // Only the dialog on top answers Escape and holds Tab: a question asked over a dialog closes alone.
      if (openModals[openModals.length - 1] !== me) return;
      if (e.key === 'Escape') {
        e.stopPropagation();
        close.current();
      } else if (e.key === 'Tab' && card.current) holdTab(e, card.current);
    };
    window.addEventListener('keydown', onKey, true);
    if (!card.current?.contains(document.activeElement)) card.current?.focus();
    return () => {
      window.removeEventListener('keydown', onKey, true);
      openModals.splice(openModals.indexOf(me), 1);
      // The opener may have gone with the dialog (a row deleted); then focus stays where React left it.
      if (opener && opener.isConnected && !opener.closest('[inert]')) requestAnimationFrame(() => opener.focus());
    };
  }, []);
  return (
    <div className="modal-backdrop" onMouseDown={(e) => closeOnBackdrop && e.target === e.currentTarget && onClose()}>
      <div
        ref={card}
        className={`modal${wide ? ' wide' : ''}${large ? ' large' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        tabIndex={-1}
      >
        <div className="modal-head">
          <h2 className="modal-title">{title}</h2>
          <button className="ui-icon-btn ui-icon-btn-sm" aria-label="Close" title="Close" onClick={onClose}>
            <X size={15} aria-hidden />
          </button>
        </div>
        <div className="modal-body">{children}</div>
        {footer && <div className="modal-footer">{footer}</div>}
      </div>
    </div>
  );
}

type Resolver<T> = (value: T) => void;

/** A prompt owned by the component that asks; `ask` resolves with the trimmed text or null. */
export function usePrompt() {
  const [state, setState] = useState<{ title: string; placeholder: string; initial: string; resolve: Resolver<string | null> } | null>(null);
  const ask = (title: string, placeholder = '', initial = '') =>
    new Promise<string | null>((resolve) => setState({ title, placeholder, initial, resolve }));
  const answer = (value: string | null) => {
    state?.resolve(value);
    setState(null);
  };
  const dialog = state ? <PromptDialog {...state} onAnswer={answer} /> : null;
  return { ask, dialog };
}

function PromptDialog({
  title,
  placeholder,
  initial,
  onAnswer,
}: {
  title: string;
  placeholder: string;
  initial: string;
  onAnswer: (value: string | null) => void;
}) {
  const [text, setText] = useState(initial);
  const save = () => onAnswer(text.trim() === '' ? null : text.trim());
  return (
    <Modal
      title={title}
      closeOnBackdrop
      onClose={() => onAnswer(null)}
      footer={
        <>
          <button className="modal-cancel" onClick={() => onAnswer(null)}>Cancel</button>
          <button className="ui-btn ui-btn-solid" onClick={save}>Save</button>
        </>
      }
    >
      <input
        className="ui-field"
        autoFocus
        value={text}
        placeholder={placeholder}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            save();
          }
        }}
      />
    </Modal>
  );
}

/** A confirmation owned by the component that asks; Enter anywhere confirms. */
export function useConfirm() {
  const [state, setState] = useState<{ title: string; body?: string; resolve: Resolver<boolean> } | null>(null);
  const ask = (title: string, body?: string) => new Promise<boolean>((resolve) => setState({ title, body, resolve }));
  const answer = (value: boolean) => {
    state?.resolve(value);
    setState(null);
  };
  const dialog = state ? <ConfirmDialog title={state.title} body={state.body} onAnswer={answer} /> : null;
  return { ask, dialog };
}

function ConfirmDialog({ title, body, onAnswer }: { title: string; body?: string; onAnswer: (value: boolean) => void }) {
  const answer = useRef(onAnswer);
  answer.current = onAnswer;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        answer.current(true);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  return (
    <Modal
      title={title}
      closeOnBackdrop
      onClose={() => onAnswer(false)}
      footer={
        <>
          <button className="modal-cancel" onClick={() => onAnswer(false)}>Cancel</button>
          <button className="ui-btn ui-btn-solid" onClick={() => onAnswer(true)}>Confirm</button>
        </>
      }
    >
      {body && <p className="confirm-body">{body}</p>}
    </Modal>
  );
}
