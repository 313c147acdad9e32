// Writes that wait (the editor's pause, a field's debounce, a live field's next keystroke, the store's
// style timer) register here. One call sends them out: a save, a switch of project, a close, the
// window's end and a page that goes (a reload, a navigation) send all of them;
// a change elsewhere to the same rows (replacing, renaming, undo) sends the editor's first, so it works
// on the newest text and never loses it.

import { forgetUnsentTexts, keepUnsentTexts, type UnsentText } from './unsent';
import type { Id } from './types';

/** What a waiting write holds: the editor's typing, a field's draft, or the project's style settings. */
export type PendingKind = 'editor' | 'field' | 'styles';

type Flush = () => Promise<unknown> | unknown;
/** The text a live field has not yet seen stored, kept in local storage when the page goes. */
type Unsent = () => UnsentText | undefined;
const waiting = new Map<symbol, { flush: Flush; kind: PendingKind; unsent?: Unsent }>();

/** Registers a flush; the returned function unregisters it. */
export function registerPendingWrite(flush: Flush, kind: PendingKind = 'field', unsent?: Unsent): () => void {
  const key = Symbol(kind);
  waiting.set(key, { flush, kind, unsent });
  return () => void waiting.delete(key);
}

/**
 * Runs the registered flushes, all of them or those of one kind. For a save, switch or close a flush
 * that fails is reported and does not stop the others; before a change to the same rows the failure
 * reaches the caller, so the change does not go ahead over text it could not store.
 */
export async function flushPendingWrites(only?: PendingKind): Promise<void> {
  for (const { flush, kind } of [...waiting.values()]) {
    if (only && kind !== only) continue;
    if (only === 'editor') {
      await flush();
      continue;
    }
    try {
      await flush();
    } catch (e) {
      console.warn('Could not write a pending change:', e);
    }
  }
}

/**
 * Starts every registered flush at once, none waiting for another: the page is going, and only a write
 * that starts before its handler returns can still reach the database.
 */
export function sendPendingWritesNow(): void {
  for (const { flush } of [...waiting.values()]) {
    try {
      void Promise.resolve(flush()).catch((e) => console.warn('Could not write a pending change:', e));
    } catch (e) {
      console.warn('Could not write a pending change:', e);
    }
  }
}

/**
 * Whenever the page goes, keeps the fields' texts not yet stored in local storage (a database write
 * started now may be lost), each with the project open then (`project`), and sends the pending writes;
 * a page that comes back forgets them. The returned function stops that.
 */
export function sendPendingWritesOnLeaving(win: Window, project: () => Id | null | undefined = () => undefined): () => void {
  const onHide = () => {
    const texts: UnsentText[] = [];
    const open = project() ?? undefined;
    for (const { unsent } of waiting.values()) {
      try {
        const t = unsent?.();
        if (t) texts.push(open ? { ...t, project: open } : t);
      } catch (e) {
        console.warn('Could not keep a pending change:', e);
      }
    }
    keepUnsentTexts(texts);
    sendPendingWritesNow();
  };
  const onShow = (e: PageTransitionEvent) => {
    if (e.persisted) forgetUnsentTexts();
  };
  win.addEventListener('pagehide', onHide);
  win.addEventListener('pageshow', onShow);
  return () => {
    win.removeEventListener('pagehide', onHide);
    win.removeEventListener('pageshow', onShow);
  };
}
