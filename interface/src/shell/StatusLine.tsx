import { useApp } from '../store';
import { useNow } from '../stats/useNow';

function relativeTime(ms: number): string {
  const minutes = Math.floor(ms / 60000);
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes} min ago`;
  const hours = Math.floor(minutes / 60);
  return hours < 24 ? `${hours} h ago` : `${Math.floor(hours / 24)} d ago`;
}

function folderName(path: string): string {
  return path.split(/[\\/]/).filter(Boolean).pop() ?? path;
}

/** Desktop only: where the project is kept and whether it holds everything. */
export function StatusLine() {
  const filePath = useApp((s) => s.filePath);
  const dirty = useApp((s) => s.dirty);
  const lastSavedAt = useApp((s) => s.lastSavedAt);
  const now = useNow(lastSavedAt !== null, 30000);
  return (
    <div className="status-line" data-testid="status-line">
      {filePath ? folderName(filePath) : 'Not saved yet'}
      {lastSavedAt !== null && !dirty && ` · saved ${relativeTime(now - lastSavedAt)}`}
      {dirty && ' · unsaved'}
      <span className={`status-dot${dirty ? ' dirty' : ''}`} title={dirty ? 'Unsaved changes' : 'Saved'} />
    </div>
  );
}
