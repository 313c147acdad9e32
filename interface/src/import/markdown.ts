// A Markdown manuscript read into paragraphs. The text is escaped before any markup is made, so nothing in
// the file can reach the page as markup of its own: only the few inline marks below become tags.
import { escapeHtml, plainText } from './entities';
import { isBreakMark } from './detect';
import { paragraph, type ImportParagraph, type ReadManuscript } from './types';

const protectedChars: Record<string, string> = { '*': '\uE000', _: '\uE001', '`': '\uE002', '~': '\uE003' };
const restore = Object.fromEntries(Object.entries(protectedChars).map(([c, p]) => [p, c]));

/** Emphasis, strong and struck text; a backslash keeps a mark character as itself. */
export function markdownInline(line: string): string {
  let s = line.replace(/\\([*_`~])/g, (_, c: string) => protectedChars[c]);
  s = escapeHtml(s);
  s = s.replace(/~~(.+?)~~/g, '<del>$1</del>');
  s = s.replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>');
  s = s.replace(/(?<!\*)\*(?!\s)([^*]*?)\*/g, '<em>$1</em>');
  s = s.replace(/(?<![\p{L}\p{N}_\\])_(?!\s)([^_]*?)_/gu, '<em>$1</em>');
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
  const lines = text.split('\n').map((l) => (/\s{2,}$/.test(l) ? l.replace(/\s+$/, '') + '  ' : l.replace(/\s+$/, '')));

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
