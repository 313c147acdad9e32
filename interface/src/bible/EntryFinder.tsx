// "Open an entry": a popup at the end of the right-hand panel's tab strip that finds an entry by name
// or alias, or creates one with the typed name.
import { useEffect, useRef, useState } from 'react';
import { Plus } from 'lucide-react';
import { getApp, useApp } from '../store';
import type { EntityType, Id } from '../db/types';
import { entryTypes, findEntries } from './entries';
import { openEntry } from './editorMentions';
import { EntityAvatar } from './pictures';
import './bible.css';

export function EntryFinder() {
  const [open, setOpen] = useState(false);
  // The popup is fixed to the window, so the panel it opens from does not clip it.
  const [at, setAt] = useState({ top: 0, right: 0 });
  const [text, setText] = useState('');
  const entries = useApp((s) => s.entities);
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const matches = findEntries(entries, text);

  const close = () => {
    setOpen(false);
    // Closed from the keyboard, so the button shows where the keyboard is now.
    button.current?.focus({ focusVisible: true } as FocusOptions);
  };
  const closeRef = useRef(close);
  closeRef.current = close;

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    // Escape closes from wherever the keyboard is, the page itself included after a click on the
    // popup's blank space; caught on the document, before the window's own shortcuts hear it.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      closeRef.current();
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const show = (id: Id) => {
    openEntry(id);
    setOpen(false);
    setText('');
  };

  const create = async (type: EntityType) => {
    // Created with its name, so the one undo step for it still matches the row it made.
    const id = await getApp().addEntity(type, text.trim());
    if (id) show(id);
  };

  return (
    <div className="entry-finder" ref={box}>
      <button ref={button} className="ui-icon-btn ui-icon-btn-sm" title="Open an entry" aria-label="Open an entry" aria-expanded={open} onClick={(e) => {
          const r = e.currentTarget.getBoundingClientRect();
          setAt({ top: r.bottom + 4, right: Math.max(8, window.innerWidth - r.right) });
          // Each opening starts a new search: an old text would become the name of an entry made now.
          if (!open) setText('');
          setOpen(!open);
        }}>
        <Plus size={14} aria-hidden />
      </button>
      {open && (
        <div
          className="entry-finder-popup"
          role="dialog"
          aria-label="Open an entry"
          style={{ top: at.top, right: at.right }}
        >
          <input
            className="ui-field"
            autoFocus
            placeholder="Find or create"
            aria-label="Find or create"
            value={text}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && matches[0]) {
                e.preventDefault();
                show(matches[0].entry.id);
              }
            }}
          />
          {matches.map(({ entry, label }) => (
            <button key={entry.id} className="entry-finder-row" onClick={() => show(entry.id)}>
              <EntityAvatar entry={entry} size={20} />
              <span>{entry.name}</span>
              {label !== entry.name && <span className="muted">{label}</span>}
            </button>
          ))}
          {text.trim() === '' && entries.length === 0 && (
            <p className="muted">
              <em>No entries yet.</em>
            </p>
          )}
          {text.trim() !== '' && matches.length === 0 && (
            <div className="entry-finder-create">
              <p>Nothing called “{text.trim()}”. Create one:</p>
              <div className="entry-finder-types">
                {entryTypes.map((t) => (
                  <button key={t.type} className="ui-chip-btn entity-tint" data-entity-type={t.type} onClick={() => void create(t.type)}>
                    {t.singular}
                  </button>
                ))}
              </div>
            </div>
          )}
        </div>
      )}
    </div>
  );
}
