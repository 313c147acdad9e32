// The timeline rail's left panel: who or where, and what is shown.
import { setTimelineFilter } from './filters';
import { filterOn, noTimelineFilter } from './timeline';
import { useTimeline } from './useTimeline';
import './timeline.css';

export function TimelineFilters() {
  const { rows, filter, entities } = useTimeline();
  const unwritten = rows.filter((r) => !r.place).length;
  const byName = [...entities].sort((a, b) => a.name.localeCompare(b.name));
  return (
    <div className="timeline-filters">
      <h2 className="side-heading">Timeline</h2>
      <label className="ui-label">
        Who or where
        <select
          className="ui-select"
          aria-label="Filter by entry"
          value={filter.entityId ?? ''}
          onChange={(e) => setTimelineFilter({ entityId: e.target.value === '' ? null : e.target.value })}
        >
          <option value="">Everyone</option>
          {byName.map((e) => (
            <option key={e.id} value={e.id}>
              {e.name}
            </option>
          ))}
        </select>
      </label>
      <div className="ui-label">
        Show only
        <label className="timeline-tick">
          <input type="checkbox" checked={filter.unwrittenOnly} onChange={(e) => setTimelineFilter({ unwrittenOnly: e.target.checked })} />
          <span>Not written</span>
          <span className="timeline-tick-count">{unwritten.toLocaleString()}</span>
        </label>
        <label className="timeline-tick">
          <input type="checkbox" checked={filter.outOfOrderOnly} onChange={(e) => setTimelineFilter({ outOfOrderOnly: e.target.checked })} />
          <span>Told out of order</span>
        </label>
      </div>
      {filterOn(filter) && (
        <button className="ui-btn ui-btn-outline" onClick={() => setTimelineFilter(noTimelineFilter)}>
          Clear filters
        </button>
      )}
      <p className="hint">
        Events sit in the order they happened. A highlighted chapter badge means the book tells that event after something later in time — a flashback, or a
        reveal held back.
      </p>
    </div>
  );
}
