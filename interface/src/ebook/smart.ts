// Smart punctuation on the way out, and the chapter initial. The manuscript keeps what was typed.
import type { Run } from '../compile';

const OPENS_AFTER = new Set([' ', '\t', '\n', '\u00a0', '(', '[', '{', '—', '–', '-', '‘', '“']);
const CLOSING_AFTER = new Set([',', '.', '!', '?', ';', ':']);
const ELISIONS = new Set(['tis', 'twas', 'twere', 'em', 'im', 'til', 'till', 'round', 'cause', 'bout', 'neath', 'gainst', 'n', 'er', 'ere']);
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const LETTER = /\p{L}/u;
const DIGIT = /\p{N}/u;
const NEEDS_SMARTENING = /["']|\.\.\./;

/** The last character of `text` (a whole surrogate pair where it ends in one), or undefined for ''. */
function lastCharacter(text: string): string | undefined {
  if (text === '') return undefined;
  const low = text.charCodeAt(text.length - 1);
  if (low >= 0xdc00 && low <= 0xdfff && text.length > 1) {
    const high = text.charCodeAt(text.length - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.slice(-2);
  }
  return text.slice(-1);
}

/** The double quotation mark after `previous` ('' for nothing before): opening after space, brackets and dashes. */
export function doubleQuoteAfter(previous: string): '“' | '”' {
  return previous === '' || OPENS_AFTER.has(previous) ? '“' : '”';
}

/** True when a single quote after `previous` closes a word or a sentence whatever follows it. */
export function singleQuoteCloses(previous: string): boolean {
  return previous !== '' && (LETTER_OR_DIGIT.test(previous) || CLOSING_AFTER.has(previous));
}

/** A word whose leading letters were left out ('tis, 'n', 'em): the quote before it is an apostrophe. */
export const isElision = (word: string) => ELISIONS.has(word.toLowerCase());

/** Curls quotes and apostrophes and joins three full stops; `previous` is the character before the text. */
export function smartenText(text: string, previous?: string): string {
  // Most of a book's runs hold nothing to change: they go through without being taken apart.
  if (!NEEDS_SMARTENING.test(text)) return text;
  const chars = Array.from(text);
  let prev = previous ?? '';
  let out = '';
  for (let i = 0; i < chars.length; i++) {
    const c = chars[i]!;
    if (c === '"') {
      out += doubleQuoteAfter(prev);
      prev = c;
    } else if (c === "'") {
      const next = chars[i + 1] ?? '';
      if (singleQuoteCloses(prev) || DIGIT.test(next)) out += '’';
      else {
        let j = i + 1;
        let word = '';
        while (j < chars.length && LETTER.test(chars[j]!)) word += chars[j++];
        out += isElision(word) ? '’' : '‘';
      }
      prev = c;
    } else if (c === '.' && chars[i + 1] === '.' && chars[i + 2] === '.') {
      out += '…';
      i += 2;
      prev = '.';
    } else {
      out += c;
      prev = c;
    }
  }
  return out;
}

/**
 * Smartens each run against the end of the one before; a link that shows its own address stays as it is.
 * A line break starts afresh, so a quotation mark at the head of the new line opens.
 */
export function smartenRuns(runs: Run[]): Run[] {
  let previous: string | undefined;
  return runs.map((run) => {
    if (run.break) {
      previous = undefined;
      return run;
    }
    const text = run.href !== undefined && run.href === run.text ? run.text : smartenText(run.text, previous);
    const last = lastCharacter(text);
    if (last !== undefined) previous = last;
    return text === run.text ? run : { ...run, text };
  });
}

const QUOTE_MARKS = new Set(['"', "'", '“', '”', '‘', '’', '„', '‚', '«', '»', '‹', '›']);

/** The chapter's initial: leading quotation marks and the first letter or digit, and the runs left over. */
export function splitInitial(runs: Run[]): { initial: string; rest: Run[] } | null {
  const at = runs.findIndex((r) => !r.break && r.text.trim() !== '');
  if (at < 0) return null;
  const run = runs[at]!;
  const chars = Array.from(run.text);
  let k = 0;
  while (k < chars.length && !LETTER_OR_DIGIT.test(chars[k]!)) {
    if (!QUOTE_MARKS.has(chars[k]!)) return null;
    k++;
  }
  if (k >= chars.length) return null;
  const initial = chars.slice(0, k + 1).join('');
  const remaining = chars.slice(k + 1).join('');
  const rest = [...runs.slice(0, at), ...(remaining ? [{ ...run, text: remaining }] : []), ...runs.slice(at + 1)];
  return { initial, rest };
}
