// Texts a page could not store before it went. A database write started while the page goes can be
// lost (the desktop window drops it), but the page's local storage is written at once: each live field
// whose text is not yet confirmed stored leaves a record there, and the next start stores that text
// through the field's own write, only where the row still holds what the field last knew was stored,
// so a newer text is never overwritten.
import type { Id } from './types';
import { isRecord } from './values';

/** What a live field writes: a kind of text, its row, and which of the row's texts. */
export interface TextTarget {
  kind: string;
  id: Id;
  key: string;
}

/** Reads one kind of text from its row (undefined when the row or text is gone) and writes it as its field does. */
export interface TextKind {
  read(id: Id, key: string): Promise<string | undefined>;
  write(id: Id, key: string, text: string): Promise<unknown>;
}

/**
 * A field's text not yet confirmed stored; `base` was last confirmed stored, `sending` was on its way,
 * `project` is the project the row belongs to (the one open when the page went).
 */
export interface UnsentText {
  target: TextTarget;
  text: string;
  base: string;
  sending?: string;
  project?: Id;
}

const PREFIX = 'novel-app:unsent:';

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

/** Writes the records at once; a newer record of the same text replaces the older. */
export function keepUnsentTexts(texts: UnsentText[]): void {
  const s = storage();
  for (const t of texts) {
    try {
      s?.setItem(PREFIX + JSON.stringify([t.target.kind, t.target.id, t.target.key]), JSON.stringify(t));
    } catch (e) {
      console.warn('Could not keep a text for the next start:', e);
    }
  }
}

/** Removes every record: the page came back and its own writes carry on. */
export function forgetUnsentTexts(): void {
  for (const key of recordKeys()) storage()?.removeItem(key);
}

function recordKeys(): string[] {
  const s = storage();
  if (!s) return [];
  const keys: string[] = [];
  for (let i = 0; i < s.length; i++) {
    const key = s.key(i);
    if (key?.startsWith(PREFIX)) keys.push(key);
  }
  return keys;
}

function parse(json: string | null): UnsentText | undefined {
  let v: unknown;
  try {
    v = JSON.parse(json ?? '');
  } catch {
    return undefined;
  }
  if (!isRecord(v) || !isRecord(v.target)) return undefined;
  const { kind, id, key } = v.target;
  const str = (x: unknown): x is string => typeof x === 'string';
  if (!str(kind) || !str(id) || !str(key) || !str(v.text) || !str(v.base)) return undefined;
  if ((v.sending !== undefined && !str(v.sending)) || (v.project !== undefined && !str(v.project))) return undefined;
  return { target: { kind, id, key }, text: v.text, base: v.base, sending: v.sending, project: v.project };
}

/**
 * Run once at start-up, after the database opens and before anything can be edited: stores each kept
 * text whose row still holds its base (or the text that was on its way), drops the rest and removes
 * every record. A damaged record or an unknown kind is dropped. Gives the projects of the texts stored,
 * each once, so each is marked as having changes its folder does not hold.
 */
export async function storeUnsentTexts(kinds: Record<string, TextKind>): Promise<Id[]> {
  const s = storage();
  const stored = new Set<Id>();
  for (const key of recordKeys()) {
    try {
      const t = parse(s?.getItem(key) ?? null);
      const kind = t && Object.hasOwn(kinds, t.target.kind) ? kinds[t.target.kind] : undefined;
      if (t && kind) {
        const now = await kind.read(t.target.id, t.target.key);
        if (now !== undefined && now !== t.text && (now === t.base || now === t.sending)) {
          await kind.write(t.target.id, t.target.key, t.text);
          if (t.project) stored.add(t.project);
        }
      }
    } catch (e) {
      console.warn('Could not store a text kept from the last page:', e);
    }
    s?.removeItem(key);
  }
  return [...stored];
}
