// The left panel of a type's rail: its entries by name, and a button for a new one.
import { Plus } from 'lucide-react';
import { getApp, useApp } from '../store';
import type { EntityType } from '../db/types';
import { typeInfo } from './entries';
import { EntityAvatar } from './pictures';
import './bible.css';

export function EntryList({ type }: { type: EntityType }) {
  const all = useApp((s) => s.entities);
  const selected = useApp((s) => s.selectedEntityId);
  const entries = all.filter((e) => e.type === type);
  const info = typeInfo(type);
  return (
    <div className="entry-list" data-testid="entry-list">
      <h2 className="panel-heading">{info.plural}</h2>
      <div className="entry-list-rows">
        {entries.length === 0 && <p className="panel-empty">Nothing here yet.</p>}
        {entries.map((e) => (
          <button key={e.id} className={`entry-list-row${e.id === selected ? ' selected' : ''}`} aria-pressed={e.id === selected} onClick={() => getApp().selectEntity(e.id)}>
            <EntityAvatar entry={e} />
            <span className="entry-list-name">{e.name}</span>
          </button>
        ))}
      </div>
      <button className="ui-btn ui-btn-outline entry-list-new" onClick={() => void getApp().addEntity(type)}>
        <Plus size={13} aria-hidden /> New {info.singular.toLowerCase()}
      </button>
    </div>
  );
}
