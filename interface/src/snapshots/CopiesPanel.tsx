// The Copies tab: the kept copies of the document in hand, to relabel, compare, restore or delete; and
// the inspectors' buttons and kept-copy line.
import { useEffect, useRef, useState } from 'react';
import { RotateCcw, Trash2 } from 'lucide-react';
import { getApp, useApp } from '../store';
import { useConfirm } from '../ui/Modal';
import { flushPendingWrites } from '../db/pending';
import type { Id, SnapshotRow } from '../db/types';
import { changeSince, copiesKeptText, wordsText } from './copies';
import { copyWords, countSnapshots, deleteSnapshot, listSnapshots, relabelSnapshot } from './repository';
import { snapshotTarget } from './target';
import { LiveInput } from '../ui/LiveField';
import './copies.css';

/** Above this many of the writer's own copies, the list shows the automatic ones until expanded. */
const FOLD_OVER = 3;

const useTargetField = <K extends 'id' | 'title' | 'content' | 'kind'>(key: K) => useApp((s) => snapshotTarget(s)?.[key] ?? null);

/** The number of copies of a target, read again when the target or the unsaved flag changes. */
export function useCopyCount(targetId: Id | null, refresh: unknown): number {
  const [count, setCount] = useState(0);
  useEffect(() => {
    let live = true;
    if (!targetId) setCount(0);
    else void countSnapshots(targetId).then((n) => live && setCount(n));
    return () => {
      live = false;
    };
  }, [targetId, refresh]);
  return count;
}

/** "Keep a copy", "View copies" and the kept-copy line, for the inspector of the document in hand. */
export function CopyButtons() {
  const targetId = useTargetField('id');
  const dirty = useApp((s) => s.dirty);
  const notice = useApp((s) => s.noticeSeq);
  const count = useCopyCount(targetId, `${dirty}:${notice}`);
  if (!targetId) return null;
  return (
    <div className="copy-buttons">
      <div className="choice-row">
        <button className="ui-btn ui-btn-outline" title="Keep a copy of this document as it stands" onClick={() => void getApp().takeSnapshot()}>
          Keep a copy
        </button>
        <button className="ui-btn ui-btn-outline" onClick={() => getApp().openTab({ id: 'copies', label: 'Copies', kind: 'copies' })}>
          View copies
        </button>
      </div>
      <p className="hint copies-kept">{copiesKeptText(count)}</p>
    </div>
  );
}

export function CopiesPanel() {
  const targetId = useTargetField('id');
  const title = useTargetField('title');
  const content = useTargetField('content');
  const kind = useTargetField('kind');
  const dirty = useApp((s) => s.dirty);
  const [copies, setCopies] = useState<SnapshotRow[]>([]);
  const [loadedFor, setLoadedFor] = useState<Id | null>(null);
  const [tick, setTick] = useState(0);
  const [expanded, setExpanded] = useState(false);
  const { ask, dialog } = useConfirm();

  useEffect(() => {
    let live = true;
    if (targetId)
      void listSnapshots(targetId).then((rows) => {
        if (!live) return;
        setCopies(rows);
        setLoadedFor(targetId);
      });
    return () => {
      live = false;
    };
  }, [targetId, dirty, tick]);

  if (!targetId) return <p className="panel-empty">Open a scene, a page or a note to keep a copy of it.</p>;
  const shown = loadedFor === targetId ? copies : [];
  const refresh = () => setTick((t) => t + 1);
  const own = shown.filter((c) => !c.auto).length;
  const folded = own > FOLD_OVER && !expanded;
  const listed = folded ? shown.filter((c) => c.auto) : shown;
  const presentWords = kind === 'scene' ? copyWords(content ?? '') : 0;

  const restore = async (copy: SnapshotRow) => {
    if (!(await ask('Restore this copy?', 'The version you have now will be kept first, so this can be undone.'))) return;
    // Text typed in the editor is saved first, so the copy kept before restoring holds it.
    await flushPendingWrites('editor');
    await getApp().restoreSnapshot(copy.id);
    refresh();
  };
  const remove = async (copy: SnapshotRow) => {
    if (!(await ask('Delete this copy?', 'The text it holds will be gone.'))) return;
    await deleteSnapshot(copy.id);
    getApp().markDirty();
    refresh();
  };

  return (
    <div className="copies-panel">
      <h3 className="copies-title">{title}</h3>
      <p className="hint">{copiesKeptText(shown.length)}</p>
      {shown.length === 0 ? (
        <p className="hint">Nothing kept yet. A copy is a safety net for a rewrite — take one before you change something you might want back.</p>
      ) : (
        <>
          <ul className="copies-list">
            {listed.map((copy) => (
              <li key={copy.id} className="copy-row" data-testid="copy">
                <CopyLabel copy={copy} onSaved={refresh} />
                <div className="copy-meta">
                  {new Date(copy.takenAt).toLocaleString()} · {wordsText(copy.wordCount)}
                  {kind === 'scene' && ` · ${changeSince(presentWords - copy.wordCount)}`}
                </div>
                {copy.targetTitle !== title && <div className="copy-kept-as">kept as “{copy.targetTitle}”</div>}
                <div className="copy-actions">
                  <button className="ui-icon-btn ui-icon-btn-sm" title="Put this copy back" aria-label="Restore this copy" onClick={() => void restore(copy)}>
                    <RotateCcw size={14} aria-hidden />
                  </button>
                  <button
                    className="ui-icon-btn ui-icon-btn-sm ui-icon-btn-danger"
                    title="Delete this copy"
                    aria-label="Delete this copy"
                    onClick={() => void remove(copy)}
                  >
                    <Trash2 size={14} aria-hidden />
                  </button>
                </div>
              </li>
            ))}
          </ul>
          {own > FOLD_OVER && (
            <button className="ui-btn" onClick={() => setExpanded(!expanded)}>
              {expanded ? 'Hide kept copies' : `Show ${own} kept ${own === 1 ? 'copy' : 'copies'}`}
            </button>
          )}
        </>
      )}
      <p className="hint copies-note">
        Copies are kept in the project and travel with it. For the whole book at once, the project folder keeps its own backups on every save.
      </p>
      {dialog}
    </div>
  );
}

function CopyLabel({ copy, onSaved }: { copy: SnapshotRow; onSaved: () => void }) {
  const [editing, setEditing] = useState(false);
  const cancelled = useRef(false);
  if (!editing) {
    return (
      <button
        className="copy-label"
        onClick={() => {
          cancelled.current = false;
          setEditing(true);
        }}
      >
        {copy.label === '' ? <em>Add a label</em> : copy.label}
      </button>
    );
  }
  const store = async (text: string) => {
    // Escape leaves the label as it was.
    if (cancelled.current) return;
    const label = text.trim();
    if (label !== copy.label) {
      await relabelSnapshot(copy.id, label);
      getApp().markDirty();
      onSaved();
    }
  };
  return (
    <LiveInput
      className="copy-label-field"
      autoFocus
      aria-label="Snapshot label"
      placeholder="What is this one?"
      value={copy.label}
      pause={Infinity}
      onText={store}
      target={{ kind: 'copyLabel', id: copy.id, key: 'label' }}
      onBlur={() => setEditing(false)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === 'Escape') {
          e.preventDefault();
          cancelled.current = e.key === 'Escape';
          e.currentTarget.blur();
        }
      }}
    />
  );
}
