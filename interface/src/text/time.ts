// How long ago something happened, in the words the status line and the backup list use.

/** "just now" under 45 s, then minutes under the hour, hours under the day, then the local date and time. */
export function relativeTime(t: number, now: number): string {
  const s = Math.max(0, Math.round((now - t) / 1000));
  if (s < 45) return 'just now';
  const m = Math.round(s / 60);
  if (m < 60) return `${m} minute${m === 1 ? '' : 's'} ago`;
  const h = Math.round(m / 60);
  if (h < 24) return `${h} hour${h === 1 ? '' : 's'} ago`;
  return new Date(t).toLocaleString();
}

/** A folder's last component without its ".novel" ending; every label that names a folder uses it. */
export function folderDisplayName(path: string): string {
  const separator = path.includes('\\') ? '\\' : '/';
  const parts = path.split(separator).filter(Boolean);
  const last = parts[parts.length - 1] ?? path;
  return last.endsWith('.novel') ? last.slice(0, -'.novel'.length) : last;
}
