// The ebook's markup and style sheet, shared by the EPUB package and the previews. The markup is
// XHTML: escaped with XML's own entities only, void elements closed, and characters XML cannot
// hold removed, so the same text is valid inside the package and inside an HTML preview.
import type { Block, Document, Run } from '../compile';
import { smartenRuns, smartenText, splitInitial } from './smart';
import { bookFont, ebookOrnaments, themeFontFaces, type BookStyle, type TextCase } from './style';

export type EbookSectionKind = 'titlepage' | 'frontmatter' | 'backmatter' | 'part' | 'chapter';

export interface EbookSection {
  /** `titlepage`, `front`, or "sec" and the number of sections made before it. */
  id: string;
  /** The compiled text, without smart punctuation: the contents list it. */
  title: string;
  html: string;
  kind: EbookSectionKind;
}

export interface EbookBuild {
  css: string;
  sections: EbookSection[];
}

export interface BuildOptions {
  /**
   * Pictures the package holds. When given, an image block whose picture is not among them is left
   * out, so the package never points at a file it lacks.
   */
  pictures?: ReadonlySet<string>;
}

// Characters XML 1.0 cannot carry: C0 controls other than tab, line feed and carriage return, lone
// surrogates and the two non-characters U+FFFE and U+FFFF.
const NOT_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

export function escapeXml(text: string): string {
  return text.replace(NOT_XML, '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/**
 * Only web and mail addresses become links; anything else (scripts, files, local pages) stays plain
 * text. Characters a URI cannot hold are percent-encoded, and an address that still does not parse
 * is dropped.
 */
export function safeLinkTarget(href: string | undefined): string | undefined {
  if (href === undefined) return undefined;
  const trimmed = href.replace(NOT_XML, '').trim();
  if (!/^(https?:\/\/|mailto:)/i.test(trimmed)) return undefined;
  const hash = trimmed.indexOf('#');
  const encoded = (hash < 0 ? trimmed : trimmed.slice(0, hash + 1) + trimmed.slice(hash + 1).replace(/#/g, '%23'))
    .replace(/%(?![0-9A-Fa-f]{2})/g, '%25')
    .replace(/[^\x21-\x7e]|[<>"{}|\\^`]/gu, (c) => encodeURIComponent(c));
  try {
    new URL(encoded);
    return encoded;
  } catch {
    return undefined;
  }
}

/** A number as CSS writes it, shortest form; a stored value that is not a finite number gives the fallback. */
function num(value: unknown, fallback: number): string {
  const n = typeof value === 'number' && Number.isFinite(value) ? value : fallback;
  return String(Math.round(n * 10000) / 10000);
}

function caseRule(c: TextCase): string {
  if (c === 'upper') return ' text-transform: uppercase; letter-spacing: 0.08em;';
  if (c === 'smallcaps') return ' font-variant: small-caps; letter-spacing: 0.06em;';
  return '';
}

const alignOf = (a: unknown) => (a === 'center' ? 'center' : 'left');

/** The style sheet's main rules, in the order the cascade needs them. */
export function ebookCss(style: BookStyle): string {
  const { body, chapter, part, titlePage } = style;
  const stack = (id: string) => bookFont(id).stack;
  const indent = typeof body.indentEm === 'number' && body.indentEm > 0 ? body.indentEm : 0;
  const rules: [string, string][] = [
    ['body', `font-family: ${stack(body.fontId)}; font-size: ${num(body.sizeEm, 1)}em; line-height: ${num(body.lineHeight, 1.5)}; margin: 0 1em;`],
    ['p', `margin: 0 0 ${indent > 0 ? '0' : '0.85em'}; text-indent: ${num(indent, 0)}em; text-align: ${body.justified ? 'justify' : 'left'};`],
    ['p.opening, h1 + p, h2 + p, .break + p, blockquote + p', 'text-indent: 0;'],
    [
      'h2.chapter',
      `font-family: ${stack(chapter.fontId)}; font-size: ${num(chapter.sizeEm, 1.67)}em;${caseRule(chapter.case)} text-align: ${alignOf(chapter.align)}; margin: 0 0 1.2em 0; padding-top: ${num(chapter.spaceAbovePct, 18)}%; font-weight: normal;`,
    ],
    ['p.chapter-sub', `text-align: ${alignOf(chapter.align)}; text-indent: 0; font-style: italic; margin: -0.8em 0 1.4em 0;`],
    ['p.chapter-ornament', `text-align: ${alignOf(chapter.align)}; text-indent: 0; margin: -0.6em 0 1.6em 0;`],
    [
      'h1.part',
      `font-family: ${stack(part.fontId)}; font-size: ${num(part.sizeEm, 2.33)}em;${caseRule(part.case)} text-align: center; padding-top: ${num(part.spaceAbovePct, 30)}%; font-weight: normal;`,
    ],
    ['p.part-ornament', 'text-align: center; text-indent: 0;'],
    [
      'h1.book-title',
      `font-family: ${stack(titlePage.fontId)}; font-size: ${num(titlePage.titleSizeEm, 2.83)}em;${caseRule(titlePage.case)} text-align: center; padding-top: ${num(titlePage.spaceAbovePct, 25)}%; font-weight: normal;`,
    ],
    ['p.author', 'text-align: center; text-indent: 0; font-style: italic; margin-top: 1.5em;'],
    ['p.break', 'text-align: center; text-indent: 0; margin: 1.4em 0;'],
    ['h2.matter', `font-family: ${stack(chapter.fontId)};${caseRule(chapter.case)} text-align: center; font-weight: normal; padding-top: 8%;`],
    ['blockquote', 'margin: 1em 2em;'],
    // A passage's own paragraphs sit close and unindented; the quote's margin separates it from the prose.
    ['blockquote p', 'margin: 0 0 0.4em; text-indent: 0;'],
    ['blockquote p:last-child', 'margin-bottom: 0;'],
    // The line endings of verse are the author's: nothing justifies or indents them.
    ['p.verse', 'margin: 1em 0 1em 2em; text-indent: 0; text-align: left;'],
    ['div.figure', 'margin: 1.2em 0;'],
    // Centred as a block, so no line-box space falls under the picture.
    ['div.figure img', 'display: block; margin: 0 auto;'],
    ['div.figure.plate', 'page-break-before: always; page-break-after: always;'],
    ['div.figure.wrap-left', 'float: left; margin: 0.2em 1em 0.6em 0;'],
    ['div.figure.wrap-right', 'float: right; margin: 0.2em 0 0.6em 1em;'],
    ['ul, ol', 'margin: 0.6em 0 0.6em 2em;'],
    ['hr', 'border: none; border-top: 1px solid currentColor; width: 30%; margin: 1.5em auto;'],
    ['hr.ornament-rule', 'width: 22%; opacity: 0.55; margin: 0.4em auto 1.6em;'],
  ];
  if (chapter.dropCap === 'sunken' || chapter.dropCap === 'raised') {
    const lines = [2, 3, 4].includes(chapter.dropCapLines) ? chapter.dropCapLines : 3;
    const size = (lines * (typeof body.lineHeight === 'number' && Number.isFinite(body.lineHeight) ? body.lineHeight : 1.5)).toFixed(2);
    const font = stack(chapter.dropCapFontId);
    rules.push([
      '.initial',
      chapter.dropCap === 'sunken'
        ? `float: left; font-family: ${font}; font-size: ${size}em; line-height: 0.85; padding-right: 0.06em; margin-top: 0.02em;`
        : `font-family: ${font}; font-size: ${size}em; line-height: 0.85; vertical-align: baseline; padding-right: 0.04em;`,
    ]);
  }
  return rules.map(([selector, declarations]) => `${selector} { ${declarations} }`).join('\n');
}

/** The @font-face rules of the style's faces, one a line, their files under `prefix`. */
export function fontFaceCss(style: BookStyle, prefix: string): string {
  return themeFontFaces(style)
    .map((f) => `@font-face { font-family: "${f.font.label}"; font-style: ${f.style}; font-weight: ${f.weight}; font-display: swap; src: url("${prefix}${f.file}") format("woff2"); }`)
    .join('\n');
}

function runsMarkup(runs: Run[]): string {
  let out = '';
  for (const run of runs) {
    if (run.break) {
      out += '<br/>';
      continue;
    }
    let html = escapeXml(run.text);
    if (html === '') continue;
    if (run.strike) html = `<s>${html}</s>`;
    if (run.italic) html = `<em>${html}</em>`;
    if (run.bold) html = `<strong>${html}</strong>`;
    const target = safeLinkTarget(run.href);
    if (target !== undefined) html = `<a href="${escapeXml(target)}">${html}</a>`;
    out += html;
  }
  return out;
}

const alignStyle = (align: string | undefined) => (align === 'center' || align === 'right' ? ` style="text-align: ${align}; text-indent: 0"` : '');

const figureClass: Record<string, string> = { page: 'figure plate', wrapLeft: 'figure wrap-left', wrapRight: 'figure wrap-right' };
const figureWidth: Record<string, string> = { small: '30%', half: '50%', full: '100%', page: '100%', wrapLeft: '35%', wrapRight: '35%' };

/**
 * The parts of the look that change the sections' markup; the rest changes only the style sheet. A
 * preview builds the sections again only when this changes, not at every step of a slider.
 */
export function markupKey(style: BookStyle): string {
  const { smartPunctuation, part, chapter, sceneBreak } = style;
  return JSON.stringify([smartPunctuation, part.ornament, chapter.ornament, chapter.ornamentPosition, sceneBreak.ornament, chapter.dropCap !== 'none']);
}

/** The book cut into the ebook's sections, with the style sheet's main rules. */
export function buildEbookSections(document: Document, style: BookStyle, options: BuildOptions = {}): EbookBuild {
  const smart = style.smartPunctuation;
  const text = (t: string) => escapeXml(smart ? smartenText(t) : t);
  const runs = (r: Run[]) => runsMarkup(smart ? smartenRuns(r) : r);
  const sections: EbookSection[] = [];
  let current: EbookSection | null = null;

  const open = (id: string, title: string, kind: EbookSectionKind) => {
    current = { id, title, html: '', kind };
    sections.push(current);
  };
  const add = (piece: string) => {
    if (piece === '') return;
    if (!current) open('front', document.title, 'frontmatter');
    current!.html += piece + '\n';
  };
  const nextId = () => `sec${sections.length}`;
  const ornament = (id: string, cls: string): string => {
    if (id === 'rule') return `<hr class="${cls} ornament-rule"/>`;
    const mark = ebookOrnaments.find((o) => o.id === id)?.mark;
    return mark ? `<p class="${cls}">${escapeXml(mark)}</p>` : '';
  };

  let expectOpening = false;
  for (const block of document.blocks as Block[]) {
    const opening = expectOpening;
    expectOpening = false;
    switch (block.type) {
      case 'titlePage':
        open('titlepage', document.title, 'titlepage');
        add(`<h1 class="book-title">${text(block.title)}</h1>`);
        if (block.author) add(`<p class="author">${text(block.author)}</p>`);
        break;
      case 'partBreak':
        open(nextId(), block.text, 'part');
        add(`<h1 class="part">${text(block.text)}</h1>`);
        add(ornament(style.part.ornament, 'part-ornament'));
        break;
      case 'matterBreak':
        open(nextId(), block.title, 'frontmatter');
        add(`<h2 class="matter">${text(block.title)}</h2>`);
        break;
      case 'chapterBreak': {
        open(nextId(), block.subheading || block.heading, 'chapter');
        const mark = ornament(style.chapter.ornament, 'chapter-ornament');
        if (style.chapter.ornamentPosition === 'above') add(mark);
        add(`<h2 class="chapter">${text(block.heading)}</h2>`);
        if (block.subheading) add(`<p class="chapter-sub">${text(block.subheading)}</p>`);
        if (style.chapter.ornamentPosition !== 'above') add(mark);
        expectOpening = true;
        break;
      }
      case 'sceneBreak':
        add(ornament(style.sceneBreak.ornament, 'break') || '<p class="break">\u00a0</p>');
        break;
      case 'paragraph': {
        if (opening) {
          const own = smart ? smartenRuns(block.runs) : block.runs;
          const split = style.chapter.dropCap !== 'none' ? splitInitial(own) : null;
          add(split ? `<p class="opening"><span class="initial">${escapeXml(split.initial)}</span>${runsMarkup(split.rest)}</p>` : `<p class="opening">${runsMarkup(own)}</p>`);
        } else add(`<p${alignStyle(block.align)}>${runs(block.runs)}</p>`);
        break;
      }
      case 'heading': {
        const level = Math.min(6, Math.max(1, Math.round(Number(block.level)) || 2));
        add(`<h${level}>${runs(block.runs)}</h${level}>`);
        break;
      }
      case 'quote':
        add(`<blockquote>${block.paragraphs.map((p) => `<p${alignStyle(p.align)}>${runs(p.runs)}</p>`).join('')}</blockquote>`);
        break;
      case 'verse':
        add(`<p class="verse">${block.lines.map(runs).join('<br/>')}</p>`);
        break;
      case 'list': {
        const tag = block.ordered ? 'ol' : 'ul';
        add(`<${tag}>${block.items.map((item) => `<li>${runs(item)}</li>`).join('')}</${tag}>`);
        break;
      }
      case 'image': {
        if (options.pictures && !options.pictures.has(block.name)) break;
        const cls = figureClass[block.placement] ?? 'figure';
        const width = figureWidth[block.placement] ?? '100%';
        add(`<div class="${cls}"><img src="images/${escapeXml(block.name)}" alt="${escapeXml(block.alt)}" style="width: ${width}"/></div>`);
        break;
      }
    }
  }
  // Matter pages after the last chapter are the book's back matter.
  let lastChapter = -1;
  sections.forEach((s, i) => {
    if (s.kind === 'chapter') lastChapter = i;
  });
  if (lastChapter >= 0) for (let i = lastChapter + 1; i < sections.length; i++) if (sections[i]!.kind === 'frontmatter') sections[i]!.kind = 'backmatter';
  return { css: ebookCss(style), sections };
}
