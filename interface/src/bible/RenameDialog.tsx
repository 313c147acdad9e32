// Renaming an entry everywhere: its name and aliases, with the linked text in the scenes following.
import { useEffect, useRef, useState } from 'react';
import { Undo2, X } from 'lucide-react';
import { Modal } from '../ui/Modal';
import { getApp, useApp } from '../store';
import { flushPendingWrites } from '../db/pending';
import type { EntityRow } from '../db/types';
import { countMentions } from './repository';
import { focusWhenReady } from '../ui/focus';
import { mentionsToChange, newAliasRow, renameChange, renameProblems, renameRows, type RenameRow } from './rename';
import { failureNotice } from '../text/failure';

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function RenameDialog({ entry, onClose }: { entry: EntityRow; onClose: () => void }) {
  const entries = useApp((s) => s.entities);
  const manuscript = useApp((s) => s.manuscript);
  const projectId = useApp((s) => s.currentProjectId);
  const [rows, setRows] = useState<RenameRow[]>(() => renameRows(entry, new Map()));
  const [working, setWorking] = useState(false);
  const busy = useRef(false);

  // Fresh counts when the dialog opens and whenever the entry or the manuscript changes; a count that
  // finishes after the dialog closed, or after a newer one started, is dropped.
  // The entry's names, not the row object, which every reload of the project replaces.
  const names = JSON.stringify([entry.name, entry.aliases]);
  useEffect(() => {
    if (!projectId) return;
    let live = true;
    void (async () => {
      await flushPendingWrites('editor');
      const counts = await countMentions(projectId, entry.id);
      if (live && !busy.current) setRows(renameRows(entry, counts));
    })();
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectId, entry.id, names, manuscript]);

  const problems = renameProblems(rows, entries, entry.id);
  const name = rows.find((r) => r.isName)?.value.trim() ?? '';
  const changing = mentionsToChange(rows);
  const disabled = working || problems.size > 0 || name === '';

  const edit = (key: string, patch: Partial<RenameRow>) => setRows((list) => list.map((r) => (r.key === key ? { ...r, ...patch, touched: true } : r)));

  const apply = async () => {
    if (disabled || busy.current) return;
    busy.current = true;
    setWorking(true);
    try {
      const n = await getApp().renameEntityEverywhere(entry.id, renameChange(rows));
      getApp().setNotice(n === 0 ? 'Names updated.' : `Names updated in ${n} ${plural(n, 'scene', 'scenes')}.`);
      onClose();
    } catch (e) {
      getApp().setNotice(failureNotice(e));
      busy.current = false;
      setWorking(false);
    }
  };

  return (
    <Modal
      title="Rename"
      wide
      onClose={onClose}
      footer={
        <>
          <button className="modal-cancel" onClick={onClose} disabled={working}>Cancel</button>
          <button className="ui-btn ui-btn-solid" disabled={disabled} onClick={() => void apply()}>
            {working ? 'Updating…' : 'Apply'}
          </button>
        </>
      }
    >
      <p className="bible-hint">Editing a name rewrites it wherever it is linked in your manuscript. Removing one unlinks it and leaves the words in place.</p>
      <p className="bible-hint">Add every name you actually write. If your prose says “Smith” or “the captain”, add those as aliases so they link as you type.</p>
      <div className="rename-rows">
        {rows.map((row) => {
          const problem = problems.get(row.key);
          return (
            <div key={row.key} className={`rename-row${problem ? ' has-problem' : ''}`}>
              <span className="rename-kind">{row.isName ? 'Name' : 'Alias'}</span>
              <input
                className={`ui-field${row.removed ? ' removed' : ''}`}
                value={row.value}
                disabled={row.removed}
                aria-label={row.isName ? 'Name' : 'Alias'}
                data-alias-key={row.key}
                placeholder={row.isName ? 'Required' : 'Alias'}
                onChange={(e) => edit(row.key, { value: e.target.value })}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') {
                    e.preventDefault();
                    void apply();
                  }
                }}
              />
              <span className="rename-count">{row.count === 0 ? '—' : `${row.count} use${row.count === 1 ? '' : 's'}`}</span>
              {!row.isName && (
                <button
                  className="ui-icon-btn ui-icon-btn-sm"
                  title={row.removed ? 'Keep alias' : 'Remove alias'}
                  aria-label={row.removed ? 'Keep alias' : 'Remove alias'}
                  onClick={() => edit(row.key, { removed: !row.removed })}
                >
                  {row.removed ? <Undo2 size={13} aria-hidden /> : <X size={13} aria-hidden />}
                </button>
              )}
              {problem && <p className="rename-problem">Already used by {problem}.</p>}
            </div>
          );
        })}
      </div>
      <button
        className="ui-btn ui-btn-outline rename-add"
        onClick={() => {
          const row = newAliasRow();
          setRows((list) => [...list, row]);
          // The writer means to type the alias next.
          focusWhenReady(() => document.querySelector<HTMLElement>(`[data-alias-key="${row.key}"]`));
        }}
      >
        Add alias
      </button>
      <p className={problems.size > 0 ? 'rename-summary danger' : 'rename-summary'}>
        {problems.size > 0
          ? 'Names must be unique. Change or remove the highlighted rows.'
          : changing === 0
            ? 'No linked text will change.'
            : `${changing} linked ${plural(changing, 'mention', 'mentions')} will be updated.`}
      </p>
    </Modal>
  );
}
