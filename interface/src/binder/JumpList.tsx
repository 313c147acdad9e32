// The "Jump" popup: every matter page, part, chapter and scene in book order, to go straight to one.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { firstSceneOf, getApp, navigationEntries, useApp, type NavigationEntry } from '../store';
import type { Id } from '../db/types';

export function JumpList({ onPick, scrollTo }: { onPick: () => void; scrollTo: (id: Id) => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const popup = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const pick = (entry: NavigationEntry) => {
    setOpen(false);
    onPick();
    const app = getApp();
    if (entry.kind === 'matter') app.selectMatter(entry.id);
    else if (entry.kind === 'scene') app.selectScene(entry.id);
    else if (entry.kind === 'chapter') {
      const first = firstSceneOf(app.manuscript, entry.id);
      if (first) app.selectScene(first);
      else scrollTo(entry.id);
    } else scrollTo(entry.id);
  };

  return (
    <div className="jump" ref={box}>
      <button className="ui-btn ui-btn-outline" title="Jump to a chapter or scene" aria-expanded={open} onClick={() => setOpen(!open)}>
        Jump
      </button>
      {open && (
        <div className="jump-popup" ref={popup} role="dialog" aria-label="Jump to a chapter or scene">
          <JumpEntries onPick={pick} popup={popup} />
        </div>
      )}
    </div>
  );
}

function JumpEntries({ onPick, popup }: { onPick: (e: NavigationEntry) => void; popup: React.RefObject<HTMLDivElement | null> }) {
  const tree = useApp((s) => s.manuscript);
  const matter = useApp((s) => s.matter);
  const current = useApp((s) => s.selectedMatterId ?? s.selectedSceneId);
  const entries = tree ? navigationEntries(tree, matter) : [];

  useLayoutEffect(() => {
    popup.current?.querySelector('[aria-current="true"]')?.scrollIntoView({ block: 'center' });
    // Only when the popup opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (entries.length === 0) return <p className="jump-empty">Nothing to jump to yet.</p>;
  return (
    <ul className="jump-list">
      {entries.map((entry, i) => {
        const previous = entries[i - 1];
        const runStarts = entry.kind === 'matter' && (previous?.kind !== 'matter' || previous.position !== entry.position);
        return (
          <li key={`${entry.kind}:${entry.id}`}>
            {runStarts && entry.kind === 'matter' && <div className="jump-heading">{entry.position === 'front' ? 'Front matter' : 'Back matter'}</div>}
            <button
              className={`jump-entry jump-${entry.kind}${entry.id === current ? ' current' : ''}`}
              aria-current={entry.id === current ? 'true' : undefined}
              onClick={() => onPick(entry)}
            >
              {entry.kind === 'chapter' && <span className="jump-number">{entry.position}</span>}
              {entry.title}
            </button>
          </li>
        );
      })}
    </ul>
  );
}
