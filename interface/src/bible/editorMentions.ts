// What the editor asks of the story bible: popup rows, the terms to link, opening an entry, and the
// header's highlight toggle.
import { useSyncExternalStore } from 'react';
import { getApp } from '../store';
import { findEntries, typeInfo } from './entries';
import { mentionTerms, type MentionCandidate, type MentionTerm } from './mentions';

/** The popup's rows: the label, and as detail the role (or type) for a name, the name for an alias. */
export function mentionCandidates(query: string): MentionCandidate[] {
  return findEntries(getApp().entities, query).map(({ entry, label }) => ({
    entityId: entry.id,
    entityType: entry.type,
    label,
    detail: label === entry.name ? entry.role.trim() || typeInfo(entry.type).singular : entry.name,
  }));
}

// Asked at every word boundary typed: the terms are built again only when the store's list is replaced.
let termsOf: { entities: unknown; terms: MentionTerm[] } | null = null;
export function currentTerms(): MentionTerm[] {
  const { entities } = getApp();
  if (termsOf?.entities !== entities) termsOf = { entities, terms: mentionTerms(entities) };
  return termsOf.terms;
}
export const autoLinkOn = () => getApp().autoLink;

/** Opens the entry's card in the right-hand panel; a mention of a deleted entry does nothing. */
export function openEntry(id: string): void {
  const app = getApp();
  const entry = app.entities.find((e) => e.id === id);
  if (entry) app.openTab({ id: `entity:${id}`, label: entry.name, kind: 'entity', entityId: id });
}

// The header toggle that shows every mention tinted; off at every start of the program.
let highlightAll = false;
const listeners = new Set<() => void>();
export function setHighlightAll(on: boolean): void {
  highlightAll = on;
  for (const l of listeners) l();
}
export function useHighlightAll(): boolean {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => void listeners.delete(l);
    },
    () => highlightAll,
  );
}
