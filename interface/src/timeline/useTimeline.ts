// The timeline's rows for the open project, recomputed only when their inputs change.
import { useMemo } from 'react';
import { useApp } from '../store';
import { filterRows, scenePlaces, timelineRows } from './timeline';
import { useTimelineFilter } from './filters';

export function useTimeline() {
  const tree = useApp((s) => s.manuscript);
  const events = useApp((s) => s.events);
  const entities = useApp((s) => s.entities);
  const filter = useTimelineFilter();
  const places = useMemo(() => scenePlaces(tree), [tree]);
  const rows = useMemo(() => timelineRows(events, places, entities), [events, places, entities]);
  const shown = useMemo(() => filterRows(rows, filter), [rows, filter]);
  return { rows, shown, filter, entities };
}
