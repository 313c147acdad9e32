// A Markdown manuscript read into paragraphs. The text is escaped before any markup is made, so nothing in
// the file can reach the page as markup of its own: only the few inline marks below become tags.
import { escapeHtml, plainText } from './entities';
import { isBreakMark } from './detect';
import { paragraph, type ImportParagraph, type ReadManuscript } from './types';

const protectedChars: Record<string, string> = { '*': '\uE000', _: '\uE001', '`': '\uE002', '~': '\uE003' };
const restore = Object.fromEntries(Object.entries(protectedChars).map(([c, p]) => [p, c]));

// Every inline rule is one left-to-right scan that finds its marks with indexOf, so a paragraph is read
// in time linear in its length however many marks it holds (pattern matching with lazy runs and look-
// behind slowed to a crawl on long paragraphs full of marks).

const LINE_END = /[\n\r\u2028\u2029]/g;

/** Where the line holding `at` ends: the next line terminator, or the end of the text. */
function lineEndFrom(s: string, at: number): number {
  LINE_END.lastIndex = at;
  return LINE_END.exec(s)?.index ?? s.length;
}

/** Text between two `mark`s becomes `tag`: each opener takes the nearest closer with text between, on its line. */
function pairedMarks(s: string, mark: string, tag: string): string {
  let out = '';
  let from = 0;
  let lineEnd = -1;
  for (let at = s.indexOf(mark); at >= 0; ) {
    if (at >= lineEnd) lineEnd = lineEndFrom(s, at);
    const close = s.indexOf(mark, at + mark.length + 1);
    if (close < 0) break;
    if (close >= lineEnd) {
      // No closer on this line, so no opener left on it has one either.
      at = s.indexOf(mark, lineEnd);
      continue;
    }
    out += `${s.slice(from, at)}<${tag}>${s.slice(at + mark.length, close)}</${tag}>`;
    from = close + mark.length;
    at = s.indexOf(mark, from);
  }
  return out + s.slice(from);
}

/** Text between single `mark`s becomes emphasis: an opener `opens` allows takes the nearest closer. */
function emphasis(s: string, mark: string, opens: (s: string, at: number) => boolean): string {
  let out = '';
  let from = 0;
  for (let at = s.indexOf(mark); at >= 0; ) {
    if (!opens(s, at)) {
      at = s.indexOf(mark, at + 1);
      continue;
    }
    const close = s.indexOf(mark, at + 1);
    if (close < 0) break;
    out += `${s.slice(from, at)}<em>${s.slice(at + 1, close)}</em>`;
    from = close + 1;
    at = s.indexOf(mark, from);
  }
  return out + s.slice(from);
}

const WHITE = /\s/;
const WORDLIKE = /[\p{L}\p{N}_\\]/u;
const followedByText = (s: string, at: number) => at + 1 >= s.length || !WHITE.test(s[at + 1]);

/** The code point that ends just before `at`, as text. */
function before(s: string, at: number): string {
  if (at === 0) return '';
  const low = s.charCodeAt(at - 1);
  return low >= 0xdc00 && low <= 0xdfff && at >= 2 && /[\ud800-\udbff]/.test(s[at - 2]) ? s.slice(at - 2, at) : s[at - 1];
}

const starOpens = (s: string, at: number) => s[at - 1] !== '*' && followedByText(s, at);
const underscoreOpens = (s: string, at: number) => !WORDLIKE.test(before(s, at)) && followedByText(s, at);

/** Emphasis, strong and struck text; a backslash keeps a mark character as itself. */
export function markdownInline(line: string): string {
  let s = line.replace(/\\([*_`~])/g, (_, c: string) => protectedChars[c]);
  s = escapeHtml(s);
  s = pairedMarks(s, '~~', 'del');
  s = pairedMarks(s, '**', 'strong');
  s = emphasis(s, '*', starOpens);
  s = emphasis(s, '_', underscoreOpens);
  return s.replace(/[\uE000-\uE003]/g, (p) => restore[p]);
}

const fence = /^ {0,3}(```|~~~)/;
const setextRule = /^ {0,3}(=+|-{2,})\s*$/;
const atxHeading = /^(#{1,6})\s+(.*?)\s*#*\s*$/;
const orderedItem = /^ {0,3}\d{1,3}[.)]\s+(.*)$/;
const bulletItem = /^ {0,3}[-*+]\s+(.*)$/;
const quoted = /^ {0,3}> ?(.*)$/;

const headingStyle = (hashes: number) => (hashes === 1 ? 'Heading 1' : hashes <= 3 ? 'Heading 2' : `Heading ${hashes}`);

export function readMarkdownManuscript(bytes: Uint8Array): ReadManuscript {
  let text = new TextDecoder('utf-8').decode(bytes).replace(/\r\n?/g, '\n');
  // Front matter at the very start is the file's own data, not the book.
  const front = /^---\n[\s\S]*?\n---(\n|$)/.exec(text);
  if (front) text = text.slice(front[0].length);
  const lines = text.split('\n').map((l) => {
    const trimmed = l.trimEnd();
    return l.length - trimmed.length >= 2 ? `${trimmed}  ` : trimmed;
  });

  const paragraphs: ImportParagraph[] = [];
  const warnings: string[] = [];
  let collected: string[] = [];
  let code = false;

  const flush = () => {
    if (collected.length === 0) return;
    const html = collected
      .map((line, i) => {
        const hard = line.endsWith('  ') && i < collected.length - 1;
        return markdownInline(hard ? line.slice(0, -2) : line) + (hard ? '<br>' : '');
      })
      .join(' ');
    const source = collected.join(' ').trim();
    collected = [];
    const plain = plainText(html);
    if (plain === '') return;
    paragraphs.push(paragraph({ text: plain, html, bold: source.startsWith('**') && source.endsWith('**') }));
  };
  const push = (p: ImportParagraph) => {
    if (p.text !== '') paragraphs.push(p);
  };

  for (const line of lines) {
    if (fence.test(line)) {
      if (!warnings.includes('Code blocks were brought in as ordinary paragraphs.')) warnings.push('Code blocks were brought in as ordinary paragraphs.');
      code = !code;
      continue;
    }
    if (code) {
      collected.push(line);
      continue;
    }
    if (line.trim() === '') {
      flush();
      continue;
    }
    const rule = setextRule.exec(line);
    if (rule && collected.length === 1) {
      const html = markdownInline(collected[0].trim());
      collected = [];
      push(paragraph({ text: plainText(html), html, styleName: rule[1].startsWith('=') ? 'Heading 1' : 'Heading 2' }));
      continue;
    }
    const heading = atxHeading.exec(line);
    if (heading) {
      flush();
      const html = markdownInline(heading[2]);
      push(paragraph({ text: plainText(html), html, styleName: headingStyle(heading[1].length) }));
      continue;
    }
    if (isBreakMark(line.trim())) {
      flush();
      push(paragraph({ text: line.trim(), html: escapeHtml(line.trim()) }));
      continue;
    }
    const ordered = orderedItem.exec(line);
    const bullet = ordered ? null : bulletItem.exec(line);
    if (ordered || bullet) {
      flush();
      const inner = markdownInline((ordered ?? bullet)![1]);
      push(paragraph({ text: plainText(inner), html: ordered ? `<li data-ordered="1">${inner}</li>` : `<li>${inner}</li>` }));
      continue;
    }
    const quote = quoted.exec(line);
    if (quote) {
      if (quote[1].trim() === '') flush();
      else collected.push(quote[1]);
      continue;
    }
    collected.push(line);
  }
  flush();

  // A title and its italic byline are not chapter headings.
  if (paragraphs[0]?.styleName === 'Heading 1' && paragraphs[1] && /^<em>[^<]*<\/em>$/.test(paragraphs[1].html)) {
    paragraphs[0].styleName = null;
    paragraphs[1].styleName = null;
  }
  return { paragraphs, warnings };
}
