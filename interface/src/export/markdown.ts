// The compiled book as Markdown: one piece of text per block, one blank line between pieces.
import type { Block, Document, Run } from '../compile';
import { xmlSafe } from '../text/xmlText';

const escapeText = (text: string) => text.replace(/[*_`]/g, (c) => '\\' + c);

/** A target with white space or parentheses goes between angle brackets, which must not appear in it. */
function linkTarget(href: string): string {
  if (!/[\s()]/u.test(href)) return href;
  return `<${href.replace(/</g, '%3C').replace(/>/g, '%3E')}>`;
}

function runText(run: Run): string {
  if (run.break) return '  \n';
  let out = escapeText(run.text);
  if (run.strike) out = `~~${out}~~`;
  if (run.italic) out = `*${out}*`;
  if (run.bold) out = `**${out}**`;
  if (run.href !== undefined) out = `[${out}](${linkTarget(run.href)})`;
  return out;
}

const runsText = (runs: Run[]) => runs.map(runText).join('');

function blockText(block: Block): string {
  switch (block.type) {
    case 'titlePage':
      return `# ${block.title}\n\n${block.author ? `*${block.author}*\n` : ''}`;
    case 'partBreak':
      return `# ${block.text}`;
    case 'matterBreak':
      return `## ${block.title}`;
    case 'chapterBreak':
      return `## ${block.heading}${block.subheading ? `\n\n### ${block.subheading}` : ''}`;
    case 'sceneBreak':
      return block.text;
    case 'paragraph':
      return runsText(block.runs);
    case 'heading':
      return `${'#'.repeat(Math.min(block.level + 2, 6))} ${runsText(block.runs)}`;
    case 'quote':
      return block.paragraphs.map((p) => `> ${runsText(p.runs)}`).join('\n>\n');
    case 'verse':
      return block.lines.map(runsText).join('  \n');
    case 'list':
      return block.items.map((item) => `${block.ordered ? '1. ' : '- '}${runsText(item)}`).join('\n');
    case 'image':
      return `![${escapeText(block.alt).replace(/[[\]]/g, (c) => '\\' + c)}](images/${block.name})`;
  }
}

export function writeMarkdown(book: Document): string {
  // The characters the Word and EPUB exports drop (controls, U+FFFE, U+FFFF, lone surrogates) are
  // dropped here too: no export carries what another refuses.
  const document = xmlSafe(book);
  return document.blocks.map(blockText).join('\n\n').replace(/\n{3,}/g, '\n\n').trim() + '\n';
}
