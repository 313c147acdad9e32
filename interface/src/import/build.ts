// The guesses made into a book: parts, chapters, scenes cut at the breaks, and matter pages. Markup from the
// readers is turned into editor content by reading its tags as text, never by handing it to the page.
import type { DocNode } from '../db/types';
import { decodeEntities } from './entities';
import type { ImportedChapter, ImportedManuscript, ImportedPart, ImportParagraph, ParagraphGuess } from './types';

type Mark = 'bold' | 'italic' | 'strike';
const markOf: Record<string, Mark> = { strong: 'bold', b: 'bold', em: 'italic', i: 'italic', s: 'strike', strike: 'strike', del: 'strike' };

/** Inline markup as editor nodes: text with bold, italic and strike marks, and hard breaks. */
export function inlineNodes(html: string): DocNode[] {
  const nodes: DocNode[] = [];
  const marks: Mark[] = [];
  for (const token of html.split(/(<[^>]*>)/)) {
    if (token === '') continue;
    const tag = /^<\s*(\/?)\s*([a-zA-Z0-9]+)[^>]*>$/.exec(token);
    if (tag) {
      const name = tag[2].toLowerCase();
      if (name === 'br') nodes.push({ type: 'hardBreak' });
      const mark = markOf[name];
      if (!mark) continue;
      if (tag[1]) {
        const at = marks.lastIndexOf(mark);
        if (at >= 0) marks.splice(at, 1);
      } else marks.push(mark);
      continue;
    }
    if (token.startsWith('<')) continue;
    const text = decodeEntities(token);
    if (text === '') continue;
    const node: DocNode = { type: 'text', text };
    const unique = [...new Set(marks)];
    if (unique.length) node.marks = unique.map((type) => ({ type }));
    nodes.push(node);
  }
  return nodes;
}

const listItem = /^<li(\s+data-ordered="1")?>([\s\S]*)<\/li>$/;

/** Paragraphs as a stored document: list items gathered into lists, everything else a paragraph. */
export function paragraphsToContent(paragraphs: ImportParagraph[]): string {
  const content: DocNode[] = [];
  for (const p of paragraphs) {
    const item = listItem.exec(p.html.trim());
    const para = (html: string): DocNode => {
      const inline = inlineNodes(html);
      return inline.length ? { type: 'paragraph', content: inline } : { type: 'paragraph' };
    };
    if (!item) {
      content.push(para(p.html));
      continue;
    }
    const type = item[1] ? 'orderedList' : 'bulletList';
    const last = content[content.length - 1];
    const listItemNode: DocNode = { type: 'listItem', content: [para(item[2])] };
    if (last?.type === type) last.content!.push(listItemNode);
    else content.push(type === 'orderedList' ? { type, attrs: { start: 1 }, content: [listItemNode] } : { type, content: [listItemNode] });
  }
  return JSON.stringify({ type: 'doc', content: content.length ? content : [{ type: 'paragraph' }] });
}

export function importWordCount(paragraphs: ImportParagraph[]): number {
  return paragraphs.reduce((n, p) => n + decodeEntities(p.html.replace(/<[^>]*>/g, ' ')).split(/\s+/).filter(Boolean).length, 0);
}

/** The book the guesses describe. Prose that no heading claims still gets a chapter of its own. */
export function buildImport(guesses: ParagraphGuess[], paragraphs: ImportParagraph[]): ImportedManuscript {
  const book: ImportedManuscript = { title: '', author: '', matter: [], parts: [], chapters: [] };
  let part: ImportedPart | null = null;
  let chapter: ImportedChapter | null = null;
  let scene: ImportParagraph[] = [];
  let page: { title: string; paragraphs: ImportParagraph[] } | null = null;

  const endScene = () => {
    if (chapter && scene.length) {
      chapter.scenes.push({ title: `Scene ${chapter.scenes.length + 1}`, content: paragraphsToContent(scene), wordCount: importWordCount(scene) });
    }
    scene = [];
  };
  const endPage = () => {
    if (page) book.matter.push({ title: page.title, content: paragraphsToContent(page.paragraphs) });
    page = null;
  };
  const startChapter = (title: string) => {
    if (!part) {
      part = { title: '', chapters: [] };
      book.parts.push(part);
    }
    chapter = { title, scenes: [] };
    part.chapters.push(chapter);
    book.chapters.push(chapter);
  };

  for (const g of guesses) {
    const p = paragraphs[g.index];
    switch (g.kind) {
      case 'title':
        book.title = g.title;
        break;
      case 'author':
        book.author = g.title;
        break;
      case 'matter':
        if (!page || page.title !== g.title) {
          endScene();
          endPage();
          page = { title: g.title, paragraphs: [] };
        }
        if (p.text.trim() !== g.title) page.paragraphs.push(p);
        break;
      case 'part':
        endScene();
        endPage();
        part = { title: g.title, chapters: [] };
        book.parts.push(part);
        chapter = null;
        break;
      case 'chapter':
        endScene();
        endPage();
        startChapter(g.title);
        break;
      case 'chapterName':
        break;
      case 'sceneBreak':
        endScene();
        break;
      case 'prose':
        if (p.text.trim() === '') break;
        if (page) page.paragraphs.push(p);
        else {
          // Text before any chapter (a part's opening lines, or a book with no headings at all) is kept in an
          // untitled chapter rather than lost.
          if (!chapter) startChapter('');
          scene.push(p);
        }
        break;
    }
  }
  endScene();
  endPage();
  for (const c of book.chapters) if (c.scenes.length === 0) c.scenes.push({ title: 'Scene 1', content: paragraphsToContent([]), wordCount: 0 });
  return book;
}
