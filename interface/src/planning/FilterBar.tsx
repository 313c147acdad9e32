// The filter bar of the corkboard and the outline: one field, one value, or everything.
import { useState } from 'react';
import type { SceneFieldDef, SceneRow } from '../db/types';
import { fieldChoices, type SceneFilter } from './fields';

export function FilterBar({
  columns,
  scenes,
  filter,
  onChange,
}: {
  columns: SceneFieldDef[];
  scenes: SceneRow[];
  filter: SceneFilter | null;
  onChange: (filter: SceneFilter | null) => void;
}) {
  const [chosen, setChosen] = useState<string | null>(null);
  const fieldId = filter?.fieldId ?? (columns.some((c) => c.id === chosen) ? chosen : columns[0]?.id) ?? '';
  const field = columns.find((c) => c.id === fieldId);
  const choices = field ? fieldChoices(scenes, field) : [];
  return (
    <div className="filter-bar">
      <span className="filter-label">Filter</span>
      <select
        className="ui-select"
        aria-label="Field to filter by"
        value={fieldId}
        onChange={(e) => {
          setChosen(e.target.value);
          onChange(null);
        }}
      >
        {columns.map((c) => (
          <option key={c.id} value={c.id}>
            {c.label}
          </option>
        ))}
      </select>
      <select
        className="ui-select"
        aria-label="Value to filter by"
        value={filter ? filter.value : ''}
        onChange={(e) => onChange(e.target.value === '' ? null : { fieldId, value: e.target.value })}
      >
        <option value="">Everything</option>
        {choices.map((v) => (
          <option key={v} value={v}>
            {v}
          </option>
        ))}
      </select>
      {filter && (
        <button className="ui-btn" onClick={() => onChange(null)}>
          Clear
        </button>
      )}
    </div>
  );
}

/** The status dot of cards and rows: filled when drafting or done, a hollow ring while to do. */
export function StatusDot({ status, filled }: { status: string; filled?: boolean }) {
  return <span className={`status-dot-mark status-${status}${filled ? ' filled' : ''}`} aria-hidden />;
}
