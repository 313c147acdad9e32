// The timeline's filters: edited in the left panel, applied by the event list, kept while the program runs.
import { useSyncExternalStore } from 'react';
import { noTimelineFilter, type TimelineFilter } from './timeline';

let current: TimelineFilter = noTimelineFilter;
const listeners = new Set<() => void>();

export function setTimelineFilter(patch: Partial<TimelineFilter>): void {
  current = { ...current, ...patch };
  for (const l of listeners) l();
}

export function useTimelineFilter(): TimelineFilter {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
    () => current,
  );
}
