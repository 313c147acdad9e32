// Guessing a book's structure from the way its text is laid out: fixed signals with fixed weights, then
// three passes for the title and author, front matter, and headings written across two lines.
import { numberInWords, romanNumeral } from '../compile/templates';
import type { ImportParagraph, ParagraphGuess } from './types';

const singleMarks = new Set(['•', '❦', '⁂', '◆', '✦']);

/** A line that only separates scenes. */
export function isBreakMark(text: string): boolean {
  return (
    /^\*\s*\*\s*\*$/.test(text) ||
    /^\*{3,}$/.test(text) ||
    /^#{1,3}$/.test(text) ||
    /^(~{3,}|-{3,}|_{3,})$/.test(text) ||
    singleMarks.has(text)
  );
}

const chapterWords = new Set(['prologue', 'epilogue', 'interlude']);
const matterTitles = new Set([
  'dedication', 'copyright', 'epigraph', 'foreword', 'preface', 'prologue note', 'afterword', 'acknowledgement', 'acknowledgements',
  'acknowledgments', 'about the author', 'also by', 'also by this author', 'contents', 'table of contents',
]);

/** Numbers 1 to 200 in words and in roman numerals, lower case, to their values. */
const numberNames = (() => {
  const names = new Map<string, number>();
  for (let n = 1; n <= 200; n++) {
    names.set(numberInWords(n).toLowerCase(), n);
    names.set(romanNumeral(n).toLowerCase(), n);
  }
  return names;
})();

const trailingMarks = /[.:—–-]+$/;

/** The value of a number written as digits, words or a roman numeral; null when it is none. */
function numberValue(text: string): number | null {
  const t = text.trim().toLowerCase();
  if (/^\d{1,3}$/.test(t)) return Number(t);
  return numberNames.get(t) ?? null;
}

/** Whether a text reads as a chapter number, and its value (null for "chapter " with nothing after it). */
export function chapterNumber(text: string): { is: boolean; value: number | null } {
  const s = text.replace(trailingMarks, '');
  if (/^chapter\s+$/i.test(s)) return { is: true, value: null };
  const value = numberValue(s.trim().replace(/^chapter\s+/i, ''));
  return value === null ? { is: false, value: null } : { is: true, value };
}

function partNumber(text: string): boolean {
  const t = text.trim().replace(trailingMarks, '');
  const m = /^(part|book|section|volume)\s+(.+)$/i.exec(t);
  return !!m && numberValue(m[2]) !== null;
}

const headingStyle = (style: string | null) => {
  const s = (style ?? '').toLowerCase();
  return /^heading\s*[12]$/.test(s) || s.includes('chapter') || s.includes('title') || s.includes('part');
};

const short = (text: string) => text.length >= 1 && text.length <= 60;

function chapterSignals(p: ImportParagraph, next: ImportParagraph | undefined): { score: number; reasons: string[] } {
  const signals: [boolean, string, number][] = [
    [headingStyle(p.styleName), `styled ${p.styleName}`, 0.5],
    [p.pageBreakBefore, 'starts a new page', 0.35],
    [chapterNumber(p.text).is, 'reads as a chapter number', 0.4],
    [short(p.text) && p.alignment === 'center', 'short and centred', 0.25],
    [short(p.text) && p.bold, 'short and bold', 0.2],
    [short(p.text) && p.text === p.text.toUpperCase() && /[A-Z]/.test(p.text), 'capitals', 0.15],
  ];
  const held = signals.filter(([on]) => on);
  if (held.length > 0 && (next?.text.trim().length ?? 0) > 80) held.push([true, 'followed by prose', 0.15]);
  const score = Math.min(1, held.reduce((sum, [, , w]) => sum + w, 0));
  return { score, reasons: held.map(([, r]) => r) };
}

export const CHAPTER_THRESHOLD = 0.35;

/** One guess for each paragraph. */
export function detectStructure(paragraphs: ImportParagraph[]): ParagraphGuess[] {
  const guesses: ParagraphGuess[] = paragraphs.map((p, index) => {
    const text = p.text.trim();
    const guess = (kind: ParagraphGuess['kind'], title = '', reasons: string[] = []): ParagraphGuess => ({ index, kind, title, reasons });
    if (text === '') return guess('prose');
    if (isBreakMark(text)) return guess('sceneBreak');
    if (chapterWords.has(text.toLowerCase())) return guess('chapter', text);
    if (matterTitles.has(text.toLowerCase())) return guess('matter', text);
    if (partNumber(text)) return guess('part', text);
    const { score, reasons } = chapterSignals(p, paragraphs[index + 1]);
    return score >= CHAPTER_THRESHOLD - 1e-9 ? guess('chapter', text, reasons) : guess('prose', '', reasons);
  });

  // Title and author: short unpunctuated opening lines of a book that has chapters.
  const endsSentence = (t: string) => /[.!?]$/.test(t);
  const hasChapter = guesses.some((g) => g.kind === 'chapter');
  const first = paragraphs[0]?.text.trim() ?? '';
  if (guesses[0]?.kind === 'prose' && short(first) && !endsSentence(first) && hasChapter) {
    guesses[0] = { ...guesses[0], kind: 'title', title: first };
    const second = paragraphs[1]?.text.trim() ?? '';
    if (guesses[1]?.kind === 'prose' && short(second) && !endsSentence(second)) {
      guesses[1] = { ...guesses[1], kind: 'author', title: second.replace(/^by\s+/i, '') };
    }
  }

  // Front matter: prose before the first chapter or matter title.
  const firstHeading = guesses.findIndex((g) => g.kind === 'chapter' || g.kind === 'matter');
  if (firstHeading > 0) {
    for (let i = 0; i < firstHeading; i++) {
      if (guesses[i].kind === 'prose' && paragraphs[i].text.trim() !== '') guesses[i] = { ...guesses[i], kind: 'matter', title: 'Front matter' };
    }
  }

  // Headings written across two lines.
  for (let i = 0; i < guesses.length; i++) {
    const g = guesses[i];
    if (g.kind !== 'chapter') continue;
    const value = chapterNumber(paragraphs[i].text).value;
    const before = i > 0 ? paragraphs[i - 1].text.trim() : '';
    const word = /^(chapter|part|book|section|volume)$/i.exec(before);
    if (i > 0 && guesses[i - 1].kind !== 'chapter' && word && value !== null) {
      const isPart = word[1].toLowerCase() !== 'chapter';
      guesses[i] = { ...g, kind: isPart ? 'part' : 'chapter', title: `${before} ${paragraphs[i].text.trim()}` };
      guesses[i - 1] = { ...guesses[i - 1], kind: 'chapterName', title: '', reasons: [...guesses[i - 1].reasons, 'written across two lines'] };
      continue;
    }
    const next = paragraphs[i + 1];
    if (value === null || !next) continue;
    const nextGuess = guesses[i + 1];
    const nextText = next.text.trim();
    const nextHasValue = chapterNumber(nextText).value !== null;
    const sameStyle = (next.styleName ?? null) === (paragraphs[i].styleName ?? null);
    const isName =
      short(nextText) && !nextHasValue && !/[.!?,;:]$/.test(nextText) && (headingStyle(next.styleName) || sameStyle);
    if ((nextGuess.kind === 'chapter' && !nextHasValue) || (nextGuess.kind !== 'chapter' && isName)) {
      guesses[i] = { ...g, title: nextText };
      guesses[i + 1] = { ...nextGuess, kind: 'chapterName', title: '', reasons: [...nextGuess.reasons, 'named on the line below'] };
      i++;
    }
  }
  return guesses;
}
