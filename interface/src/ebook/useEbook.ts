// The book as the ebook view shows it: compiled from the current tree, matter and book content, then
// cut into sections in the current look. The sections are kept while only the style sheet changes,
// and across openings of the view while the book is the same.
import { useEffect, useMemo, useState } from 'react';
import { compileBook, compileSettingsFor, type BookContent, type Document } from '../compile';
import type { ManuscriptTree, MatterRow } from '../db/types';
import { useApp } from '../store';
import { buildEbookSections, ebookCss, fontFaceCss, markupKey, type EbookBuild, type EbookSection } from './sections';
import type { BookStyle } from './style';
import { streamSafeValue } from '../text/streamSafe';

export interface EbookState {
  document: Document;
  build: EbookBuild;
  /** The look's style element: the faces from the interface's /fonts/, then the main rules. */
  lookCss: string;
  style: BookStyle;
}

// The last book and sections built, so that reopening the view over an unchanged book builds nothing.
let lastBook: { manuscript: ManuscriptTree; matter: MatterRow[]; content: BookContent; document: Document } | null = null;
let lastSections: { document: Document; key: string; sections: EbookSection[] } | null = null;

/**
 * The book with every text in the stream-safe form: the reader lays it out in the web view, whose
 * shaper stalls on a letter under thousands of accents, and the EPUB's readers would as well.
 */
const streamSafeBook = (document: Document): Document => streamSafeValue(document);

function bookOf(manuscript: ManuscriptTree, matter: MatterRow[], content: BookContent): Document {
  if (lastBook?.manuscript !== manuscript || lastBook.matter !== matter || lastBook.content !== content)
    lastBook = { manuscript, matter, content, document: streamSafeBook(compileBook(manuscript, compileSettingsFor(content, 'ebook'), matter)) };
  return lastBook.document;
}

/** The sections of the book in a look; built again only when the book or the markup's part of the look changed. */
export function sectionsOf(document: Document, style: BookStyle): EbookSection[] {
  const key = markupKey(style);
  if (lastSections?.document !== document || lastSections.key !== key) lastSections = { document, key, sections: buildEbookSections(document, style).sections };
  return lastSections.sections;
}

/** Whether the book of this state and its sections in this look are built already. */
function isBuilt(manuscript: ManuscriptTree, matter: MatterRow[], content: BookContent, style: BookStyle): boolean {
  return (
    lastBook?.manuscript === manuscript &&
    lastBook.matter === matter &&
    lastBook.content === content &&
    lastSections?.document === lastBook.document &&
    lastSections.key === markupKey(style)
  );
}

/**
 * Whether the view may show the book now. On opening over a book not built yet, the book is compiled in
 * one turn of the page and cut into sections in the next, so a long book does not hold the window for
 * all of it at once; once shown, later changes are built as they come, as before.
 */
export function useEbookReady(): boolean {
  const manuscript = useApp((s) => s.manuscript);
  const matter = useApp((s) => s.matter);
  const content = useApp((s) => s.bookContent);
  const style = useApp((s) => s.bookStyle);
  const built = !manuscript || isBuilt(manuscript, matter, content, style);
  const [shown, setShown] = useState(built);
  useEffect(() => {
    if (shown || built || !manuscript) return;
    let live = true;
    // Each step after the next frame is drawn, so no frame holds two of them; a page that draws no
    // frames (hidden) goes on after a short wait.
    const turn = (step: () => void) =>
      new Promise<void>((resolve) => {
        let ran = false;
        const go = () => {
          if (ran) return;
          ran = true;
          if (live) step();
          resolve();
        };
        requestAnimationFrame(() => setTimeout(go, 0));
        setTimeout(go, 100);
      });
    void (async () => {
      await turn(() => bookOf(manuscript, matter, content));
      await turn(() => sectionsOf(bookOf(manuscript, matter, content), style));
      if (live) setShown(true);
    })();
    return () => {
      live = false;
    };
  }, [shown, built, manuscript, matter, content, style]);
  return shown || built;
}

export function useEbook(): EbookState | null {
  const manuscript = useApp((s) => s.manuscript);
  const matter = useApp((s) => s.matter);
  const content = useApp((s) => s.bookContent);
  const style = useApp((s) => s.bookStyle);
  const document = useMemo(() => (manuscript ? bookOf(manuscript, matter, content) : null), [manuscript, matter, content]);
  const key = markupKey(style);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const sections = useMemo(() => (document ? sectionsOf(document, style) : null), [document, key]);
  const css = useMemo(() => ebookCss(style), [style]);
  const build = useMemo(() => (sections ? { css, sections } : null), [css, sections]);
  const lookCss = useMemo(() => `${fontFaceCss(style, '/fonts/')}\n${css}`, [style, css]);
  if (!document || !build) return null;
  return { document, build, lookCss, style };
}
