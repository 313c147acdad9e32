// The rows of the rename dialog: the name and each alias, what they started as, and what applying
// them changes in the manuscript.
import type { EntityRow, Id } from '../db/types';
import { findNameClash } from './entries';
import type { NameChange } from './repository';

export interface RenameRow {
  key: string;
  original: string;
  value: string;
  removed: boolean;
  touched: boolean;
  isName: boolean;
  count: number;
}

export function renameRows(entry: Pick<EntityRow, 'name' | 'aliases'>, counts: Map<string, number>): RenameRow[] {
  const row = (key: string, text: string, isName: boolean): RenameRow => ({
    key,
    original: text,
    value: text,
    removed: false,
    touched: false,
    isName,
    count: counts.get(text) ?? 0,
  });
  return [row('name', entry.name, true), ...entry.aliases.map((a, i) => row(`alias-${i}`, a, false))];
}

export const newAliasRow = (now = Date.now()): RenameRow => ({
  key: `new-${now}`,
  original: '',
  value: '',
  removed: false,
  touched: true,
  isName: false,
  count: 0,
});

/** Each row's problem by key: the name of the other entry that uses its text, or "another row here". */
export function renameProblems(rows: RenameRow[], entries: EntityRow[], entryId: Id): Map<string, string> {
  const problems = new Map<string, string>();
  const seen = new Set<string>();
  for (const row of rows) {
    const text = row.value.trim();
    if (row.removed || text === '') continue;
    const clash = row.touched ? findNameClash(entries, text, entryId) : undefined;
    if (clash) problems.set(row.key, clash.name);
    else if (seen.has(text.toLowerCase())) problems.set(row.key, 'another row here');
    else seen.add(text.toLowerCase());
  }
  return problems;
}

const started = (row: RenameRow) => row.original !== '';

/** The linked mentions that applying would change: those of removed rows and of rows whose text differs. */
export function mentionsToChange(rows: RenameRow[]): number {
  return rows.filter((r) => started(r) && (r.removed || r.value.trim() !== r.original)).reduce((n, r) => n + r.count, 0);
}

export function renameChange(rows: RenameRow[]): NameChange {
  const renames = new Map<string, string>();
  const removed: string[] = [];
  for (const row of rows) {
    if (!started(row)) continue;
    const text = row.value.trim();
    // A cleared alias unlinks like a removed one, so the count the dialog showed is what changes.
    if (row.removed || text === '') removed.push(row.original);
    else if (text !== '' && text !== row.original) renames.set(row.original, text);
  }
  const name = rows.find((r) => r.isName)?.value.trim() ?? '';
  const aliases = rows.filter((r) => !r.isName && !r.removed).map((r) => r.value.trim()).filter((t) => t !== '');
  return { name, aliases, renames, removed };
}
