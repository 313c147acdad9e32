// Smart punctuation on the way out, and the chapter initial. The manuscript keeps what was typed.
import type { Run } from '../compile';

const OPENS_AFTER = new Set([' ', '\t', '\n', '\u00a0', '(', '[', '{', '—', '–', '-', '‘', '“']);
const CLOSING_AFTER = new Set([',', '.', '!', '?', ';', ':']);
const ELISIONS = new Set(['tis', 'twas', 'twere', 'em', 'im', 'til', 'till', 'round', 'cause', 'bout', 'neath', 'gainst', 'n', 'er', 'ere']);
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const DIGIT = /\p{N}/u;
const NEEDS_SMARTENING = /["']|\.\.\./;
const MARKS = /["']|\.\.\./;
const LETTERS_FROM = /\p{L}*/uy;

/** The character that ends just before `at` (a whole surrogate pair where there is one). */
function characterBefore(text: string, at: number): string {
  const low = text.charCodeAt(at - 1);
  if (low >= 0xdc00 && low <= 0xdfff && at > 1) {
    const high = text.charCodeAt(at - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.slice(at - 2, at);
  }
  return text.slice(at - 1, at);
}

/** The last character of `text` (a whole surrogate pair where it ends in one), or undefined for ''. */
function lastCharacter(text: string): string | undefined {
  return text === '' ? undefined : characterBefore(text, text.length);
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
  // Most of a book's runs hold nothing to change: they go through without being taken apart. The rest
  // are copied in stretches between the marks, each mark judged by the characters either side of it.
  if (!NEEDS_SMARTENING.test(text)) return text;
  let out = '';
  let copied = 0;
  const marks = new RegExp(MARKS.source, 'g');
  for (let m = marks.exec(text); m; m = marks.exec(text)) {
    const at = m.index;
    out += text.slice(copied, at);
    copied = at + m[0].length;
    if (m[0] === '...') {
      out += '…';
      continue;
    }
    const prev = at === 0 ? (previous ?? '') : characterBefore(text, at);
    if (m[0] === '"') {
      out += doubleQuoteAfter(prev);
      continue;
    }
    const nextCode = text.codePointAt(at + 1);
    const next = nextCode === undefined ? '' : String.fromCodePoint(nextCode);
    if (singleQuoteCloses(prev) || DIGIT.test(next)) out += '’';
    else {
      LETTERS_FROM.lastIndex = at + 1;
      out += isElision(LETTERS_FROM.exec(text)![0]) ? '’' : '‘';
    }
  }
  return out + text.slice(copied);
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

/** Letters make an initial, as the print engine decides: a digit, dash or bracket never does. */
const INITIAL_LETTER = /\p{Alphabetic}/u;
const WHITE_SPACE = /\p{White_Space}/u;

/**
 * The chapter's initial: the first letter after the first non-blank run's leading white space, with the quotation
 * marks before it, and the runs left over. Nothing when anything else comes first.
 */
export function splitInitial(runs: Run[]): { initial: string; rest: Run[] } | null {
  const at = runs.findIndex((r) => !r.break && Array.from(r.text).some((c) => !WHITE_SPACE.test(c)));
  if (at < 0) return null;
  const run = runs[at]!;
  const chars = Array.from(run.text);
  let start = 0;
  while (start < chars.length && WHITE_SPACE.test(chars[start]!)) start++;
  let k = start;
  while (k < chars.length && QUOTE_MARKS.has(chars[k]!)) k++;
  if (k >= chars.length || !INITIAL_LETTER.test(chars[k]!)) return null;
  const initial = chars.slice(start, k + 1).join('');
  const remaining = chars.slice(k + 1).join('');
  const rest = [...runs.slice(0, at), ...(remaining ? [{ ...run, text: remaining }] : []), ...runs.slice(at + 1)];
  return { initial, rest };
}
