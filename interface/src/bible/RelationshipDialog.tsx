// Adding or editing one relationship between two entries, stored once on its owner.
import { useRef, useState } from 'react';
import { Modal } from '../ui/Modal';
import { getApp, useApp } from '../store';
import type { Id } from '../db/types';
import { existingRelationship, isPlaceOrThing, personPairs, placePairs } from './entries';
import { failureNotice } from '../text/failure';

export type RelationshipTarget = { mode: 'add'; ownerId: Id } | { mode: 'edit'; ownerId: Id; relationshipId: Id };

const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

export function RelationshipDialog({ target, onClose }: { target: RelationshipTarget; onClose: () => void }) {
  const entries = useApp((s) => s.entities);
  const owner = entries.find((e) => e.id === target.ownerId);
  const stored = target.mode === 'edit' ? owner?.relationships.find((r) => r.id === target.relationshipId) : undefined;
  const [targetId, setTargetId] = useState<Id>(stored?.targetId ?? '');
  const [label, setLabel] = useState(stored?.label ?? '');
  const [inverse, setInverse] = useState(stored && stored.inverseLabel !== stored.label ? stored.inverseLabel : '');
  const [note, setNote] = useState(stored?.note ?? '');
  const [same, setSame] = useState(stored ? !stored.inverseLabel || stored.inverseLabel === stored.label : false);
  const [saving, setSaving] = useState(false);
  const busy = useRef(false);

  if (!owner) return null;
  const other = entries.find((e) => e.id === targetId);
  const adding = target.mode === 'add';
  const related = adding && targetId !== '' && existingRelationship(entries, owner.id, targetId) !== undefined;
  const disabled = saving || label.trim() === '' || (adding && (targetId === '' || related));
  const them = other?.name ?? 'them';
  const shownLabel = label.trim() || 'hometown';

  const choose = (id: Id) => {
    setTargetId(id);
    const chosen = entries.find((e) => e.id === id);
    if (chosen) setSame(isPlaceOrThing(chosen.type));
  };

  const save = async () => {
    if (disabled || busy.current) return;
    busy.current = true;
    setSaving(true);
    const app = getApp();
    const l = label.trim();
    const inv = same ? l : inverse.trim();
    try {
      if (target.mode === 'edit') await app.patchRelation(owner.id, target.relationshipId, { label: l, inverseLabel: inv, note: note.trim() });
      else {
        await app.addRelation(owner.id, targetId, l, inv, note.trim());
        app.setNotice(`Linked ${owner.name} and ${other?.name ?? ''}.`);
      }
      onClose();
    } catch (e) {
      app.setNotice(failureNotice(e));
      busy.current = false;
      setSaving(false);
    }
  };
  const onEnter = (e: React.KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      void save();
    }
  };

  return (
    <Modal
      title={adding ? 'Add relationship' : 'Edit relationship'}
      wide
      onClose={onClose}
      footer={
        <>
          <button className="modal-cancel" onClick={onClose}>Cancel</button>
          <button className="ui-btn ui-btn-solid" disabled={disabled} onClick={() => void save()}>
            {adding ? 'Add' : 'Save'}
          </button>
        </>
      }
    >
      {adding && (
        <label className="relation-field">
          <span>Who</span>
          <select className="ui-select" value={targetId} onChange={(e) => choose(e.target.value)}>
            <option value="">Choose…</option>
            {entries
              .filter((e) => e.id !== owner.id)
              .map((e) => (
                <option key={e.id} value={e.id}>
                  {e.name}
                </option>
              ))}
          </select>
        </label>
      )}
      {related && <p className="danger">These two are already related. Edit the existing relationship instead of adding a second.</p>}
      <div className="relation-field">
        <span>Common pairs</span>
        <div className="relation-pairs">
          {(same ? placePairs : personPairs).map(([l, inv]) => (
            <button
              key={l}
              type="button"
              className="ui-chip-btn relation-pair"
              onClick={() => {
                setLabel(l);
                setInverse(inv);
              }}
            >
              {capitalised(l)}
            </button>
          ))}
        </div>
      </div>
      <div className="relation-box">
        <label className="relation-sentence">
          <span>
            {them} is {owner.name}’s
          </span>
          <input
            className="ui-field"
            autoFocus
            aria-label="Label"
            value={label}
            placeholder={same ? 'hometown' : 'wife'}
            onChange={(e) => setLabel(e.target.value)}
            onKeyDown={onEnter}
          />
        </label>
        {same ? (
          <p className="bible-hint">
            Shown as {them} — {shownLabel} on {owner.name}’s sheet, and {owner.name} — {shownLabel} on theirs.
          </p>
        ) : (
          <label className="relation-sentence">
            <span>
              {owner.name} is {them}’s
            </span>
            <input
              className="ui-field"
              aria-label="Inverse label"
              value={inverse}
              placeholder={label.trim() ? `same as above (${label.trim()})` : 'husband'}
              onChange={(e) => setInverse(e.target.value)}
              onKeyDown={onEnter}
            />
          </label>
        )}
        <label className="relation-same">
          <input type="checkbox" checked={same} onChange={(e) => setSame(e.target.checked)} /> Reads the same way from both sides
        </label>
      </div>
      <label className="relation-field">
        <span>Note</span>
        <input className="ui-field" value={note} placeholder="Married eleven years, estranged since the fire" onChange={(e) => setNote(e.target.value)} />
      </label>
    </Modal>
  );
}
