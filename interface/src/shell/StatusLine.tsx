import { useApp } from '../store';
import { useNow } from '../stats/useNow';
import { folderDisplayName, relativeTime } from '../text/time';

export const STATUS_CLOCK_MS = 30000;

/** Desktop only: where the project is kept and whether the folder holds everything. */
export function StatusLine() {
  const filePath = useApp((s) => s.filePath);
  const dirty = useApp((s) => s.dirty);
  const lastSavedAt = useApp((s) => s.lastSavedAt);
  const now = useNow(lastSavedAt !== null && !dirty, STATUS_CLOCK_MS);
  return (
    <div className="status-line" data-testid="status-line">
      <span>
        {filePath ? folderDisplayName(filePath) : 'Not saved yet'}
        {lastSavedAt !== null && !dirty && ` · saved ${relativeTime(lastSavedAt, Math.max(now, lastSavedAt))}`}
        {dirty && ' · unsaved'}
      </span>
      <span className={`status-dot${dirty ? ' dirty' : ''}`} title={dirty ? 'Unsaved changes' : 'Saved'} />
    </div>
  );
}
