// Names on disk: the proposed folder name, joined paths, and the names and times of backups.

const forbidden = /[/\\:*?"<>|]/g;

/** A title made safe as a folder name on every system; "Untitled" when nothing is left. */
export function projectFolderName(title: string): string {
  const name = title.replace(forbidden, '').trim().replace(/\s+/g, ' ');
  return name === '' ? 'Untitled' : name;
}

export const PROJECT_EXTENSION = '.novel';

/** A path the save dialog gave, made a project folder's path (the ending is compared with case). */
export const withProjectExtension = (path: string) => (path.endsWith(PROJECT_EXTENSION) ? path : path + PROJECT_EXTENSION);

export { joinPath } from '../desktop/types';

export const PROJECT_JSON = 'project.json';
export const BACKUPS = 'backups';
export const IMAGES = 'images';
export const BACKUPS_KEPT = 20;
const BACKUP_PREFIX = 'project.json.';
const BACKUP_SUFFIX = '.bak';

/** "project.json." + the moment in ISO form with ":" and "." made "-" + ".bak". */
export function backupFileName(at: Date): string {
  return BACKUP_PREFIX + at.toISOString().replace(/[:.]/g, '-') + BACKUP_SUFFIX;
}

export const isBackupFileName = (name: string) => name.startsWith(BACKUP_PREFIX) && name.endsWith(BACKUP_SUFFIX);

/** The stamp inside a backup's name. */
export const backupStamp = (name: string) => name.slice(BACKUP_PREFIX.length, name.length - BACKUP_SUFFIX.length);

/** A backup's stamp as a local date and time; the stamp itself when it is not one. */
export function backupTime(stamp: string): string {
  const at = stamp.indexOf('T');
  if (at < 0) return stamp;
  const date = stamp.slice(0, at);
  const [hours, minutes, seconds, millis = '000'] = stamp.slice(at + 1).replace(/Z$/, '').split('-');
  if (hours === undefined || minutes === undefined || seconds === undefined) return stamp;
  const t = new Date(`${date}T${hours}:${minutes}:${seconds}.${millis}Z`);
  return Number.isNaN(t.getTime()) ? stamp : t.toLocaleString();
}
