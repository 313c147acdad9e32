// Checking prose against the dictionary: the words of each document, the verdict on each, and the flagged
// words grouped with their occurrences. Plain functions over a checker, so they run the same in a worker,
// in tests and on the page.
import type { DocNode, ManuscriptTree, MatterRow, SceneRow } from '../db/types';

export type Scope = 'book' | 'chapter' | 'scene';

export interface SpellDocument {
  id: string;
  kind: 'scene' | 'matter';
  /** Stored content: editor JSON, or legacy plain text. */
  content: string;
}

export interface Occurrence {
  word: string;
  docId: string;
  kind: SpellDocument['kind'];
  /** Position of the word's first character in its document's text. */
  index: number;
}

export interface FlaggedWord {
  /** As first written. */
  word: string;
  count: number;
  occurrences: Occurrence[];
}

/** What the dictionary answers: is this word correct? */
export type Checker = (word: string) => boolean;

const textBlocks = new Set(['paragraph', 'heading', 'verse', 'codeBlock']);

/** The text a check reads: hard breaks and the ends of text blocks become line feeds, so words never join. */
export function spellText(stored: string): string {
  const trimmed = stored.trimStart();
  if (!trimmed.startsWith('{')) return stored;
  let doc: DocNode;
  try {
    doc = JSON.parse(stored) as DocNode;
  } catch {
    return stored;
  }
  let out = '';
  const walk = (node: DocNode) => {
    if (node.type === 'text' && typeof node.text === 'string') out += node.text;
    else if (node.type === 'hardBreak') out += '\n';
    if (Array.isArray(node.content)) for (const child of node.content) walk(child);
    if (node.type && textBlocks.has(node.type)) out += '\n';
  };
  walk(doc);
  return out;
}

const wordPattern = /\p{L}[\p{L}'’-]*/gu;
const edgeApostrophes = /^['’]+|['’]+$/g;

const digit = /\p{Nd}/u;

/**
 * The words of a text with their positions; apostrophes at either end are not part of a word. Letters
 * joined to digits (13th, 2nd, 1990s, R2D2) are part of a number or a code, not a word: the hyphenated
 * piece touching the digits is dropped and the rest (the "century" of "13th-century") kept.
 */
export function wordsOf(text: string): { word: string; index: number }[] {
  const out: { word: string; index: number }[] = [];
  for (const m of text.matchAll(wordPattern)) {
    let found = m[0];
    let start = m.index!;
    if (start > 0 && digit.test(text[start - 1])) {
      const rest = /-+/.exec(found);
      if (!rest) continue;
      start += rest.index + rest[0].length;
      found = found.slice(rest.index + rest[0].length);
    }
    if (digit.test(text[start + found.length] ?? '')) {
      const cut = found.search(/-+[^-]*$/);
      if (cut < 0) continue;
      found = found.slice(0, cut);
    }
    const lead = /^['’]*/.exec(found)![0].length;
    const word = found.replace(edgeApostrophes, '');
    if (word.length < 2) continue;
    out.push({ word, index: start + lead });
  }
  return out;
}

/** Lower-case words of names, aliases and the book's own dictionary: never flagged. */
export function allowedWords(phrases: string[]): Set<string> {
  const allowed = new Set<string>();
  for (const phrase of phrases) for (const { word } of wordsOf(phrase)) allowed.add(word.toLowerCase());
  // Single letters never reach the check, but a name's pieces are allowed whatever their length.
  for (const phrase of phrases) for (const piece of phrase.toLowerCase().split(/[^\p{L}'’-]+/u)) if (piece) allowed.add(piece);
  return allowed;
}

/** The verdict on one word: allowed, correct, a possessive of such a word, or a compound of such words. */
export function acceptable(word: string, allowed: Set<string>, check: Checker): boolean {
  const plain = (w: string) => allowed.has(w.toLowerCase()) || check(w);
  if (plain(word)) return true;
  const possessive = /^(.+)['’]s$/u.exec(word);
  if (possessive && acceptable(possessive[1], allowed, check)) return true;
  if (word.includes('-')) {
    const pieces = word.split('-').filter((p) => p !== '');
    if (pieces.length > 1) return pieces.every((p) => acceptable(p, allowed, check));
  }
  return false;
}

/** Flags the questionable words of the documents, in order of first appearance, with every occurrence. */
export function checkDocuments(docs: SpellDocument[], allowed: Set<string>, check: Checker): { flagged: FlaggedWord[]; checked: number } {
  const verdicts = new Map<string, boolean>();
  const flagged = new Map<string, FlaggedWord>();
  let checked = 0;
  for (const doc of docs) {
    for (const { word, index } of wordsOf(spellText(doc.content))) {
      checked++;
      const key = word.toLowerCase();
      let ok = verdicts.get(key);
      if (ok === undefined) {
        ok = safe(() => acceptable(word, allowed, check), true);
        verdicts.set(key, ok);
      }
      if (ok) continue;
      const entry = flagged.get(key) ?? { word, count: 0, occurrences: [] };
      entry.count++;
      entry.occurrences.push({ word, docId: doc.id, kind: doc.kind, index });
      flagged.set(key, entry);
    }
  }
  return { flagged: [...flagged.values()], checked };
}

function safe<T>(f: () => T, fallback: T): T {
  try {
    return f();
  } catch {
    return fallback;
  }
}

/** A piece a split may give: more than one letter, or a lone a or i, and a correct word. */
function goodPiece(piece: string, check: Checker): boolean {
  return (piece.length > 1 || /^[ai]$/i.test(piece)) && check(piece);
}

/** A word run together ("thankyou", "helloWorld") told apart, or null. */
export function splitSuggestion(word: string, check: Checker): string | null {
  if (/\p{Lu}/u.test(word.slice(1))) {
    const pieces = word.split(/(?=\p{Lu})/u).filter((p) => p !== '');
    if (pieces.length >= 2 && pieces.every((p) => goodPiece(p, check))) return pieces.join(' ');
  }
  for (let at = 1; at < word.length; at++) {
    const left = word.slice(0, at);
    const right = word.slice(at);
    if (goodPiece(left, check) && goodPiece(right, check)) return `${left} ${right}`;
  }
  return null;
}

export const MAX_SUGGESTIONS = 6;

/**
 * Longer than any word the dictionary could offer in its place. The search grows with the square of
 * the length, so a pasted run of letters would hold the spell checker for minutes; it gets none.
 */
export const MAX_SUGGEST_LENGTH = 40;

/** At most six suggestions: the split first, then the dictionary's own, run-together ones dropped after a split. */
export function suggestionsFor(word: string, check: Checker, suggest: (w: string) => string[]): string[] {
  if (word.length > MAX_SUGGEST_LENGTH) return [];
  try {
    const split = splitSuggestion(word, check);
    let own = suggest(word);
    if (split) own = own.filter((s) => !/\p{Lu}/u.test(s.slice(1)) && s !== split);
    return (split ? [split, ...own] : own).slice(0, MAX_SUGGESTIONS);
  } catch {
    return [];
  }
}

/**
 * Keeps the capitals of the word as found: all capitals stay all capitals, and the first letter follows the
 * found word's, so "Teh" and "teh" become "The" and "the" whichever spelling the suggestion came from.
 */
export function matchCase(found: string, replacement: string): string {
  if (found.length > 1 && found === found.toUpperCase() && found !== found.toLowerCase()) return replacement.toUpperCase();
  const first = replacement.charAt(0);
  if (/^\p{Lu}/u.test(found)) return first.toUpperCase() + replacement.slice(1);
  if (/^\p{Ll}/u.test(found)) return first.toLowerCase() + replacement.slice(1);
  return replacement;
}

/** The documents a scope covers, in reading order; matter pages only for the whole book, and only included ones. */
export function scopeDocuments(
  scope: Scope,
  tree: ManuscriptTree | null,
  matter: MatterRow[],
  selectedSceneId: string | null,
): SpellDocument[] {
  const byOrder = <T extends { order: number }>(list: T[]) => [...list].sort((a, b) => a.order - b.order);
  const scenes = tree ? byOrder(tree.parts).flatMap((p) => byOrder(p.chapters).map((c) => ({ chapter: c.id, scenes: byOrder(c.scenes) }))) : [];
  const sceneDoc = (s: SceneRow): SpellDocument => ({ id: s.id, kind: 'scene', content: s.content });
  if (scope === 'scene') {
    const scene = scenes.flatMap((c) => c.scenes).find((s) => s.id === selectedSceneId);
    return scene ? [sceneDoc(scene)] : [];
  }
  if (scope === 'chapter') {
    const chapter = scenes.find((c) => c.scenes.some((s) => s.id === selectedSceneId));
    return chapter ? chapter.scenes.map(sceneDoc) : [];
  }
  const pages = (position: MatterRow['position']) =>
    byOrder(matter.filter((m) => m.position === position && m.included)).map((m): SpellDocument => ({ id: m.id, kind: 'matter', content: m.content }));
  return [...scenes.flatMap((c) => c.scenes.map(sceneDoc)), ...pages('front'), ...pages('back')];
}
