// The book as the ebook view shows it: compiled from the current tree, matter and book content, then
// cut into sections in the current look.
import { useMemo } from 'react';
import { compileBook, compileSettingsFor, type Document } from '../compile';
import { useApp } from '../store';
import { buildEbookSections, fontFaceCss, type EbookBuild } from './sections';
import type { BookStyle } from './style';

export interface EbookState {
  document: Document;
  build: EbookBuild;
  /** The look's style element: the faces from the interface's /fonts/, then the main rules. */
  lookCss: string;
  style: BookStyle;
}

export function useEbook(): EbookState | null {
  const manuscript = useApp((s) => s.manuscript);
  const matter = useApp((s) => s.matter);
  const content = useApp((s) => s.bookContent);
  const style = useApp((s) => s.bookStyle);
  const document = useMemo(() => (manuscript ? compileBook(manuscript, compileSettingsFor(content, 'ebook'), matter) : null), [manuscript, matter, content]);
  const build = useMemo(() => (document ? buildEbookSections(document, style) : null), [document, style]);
  const lookCss = useMemo(() => `${fontFaceCss(style, '/fonts/')}\n${build?.css ?? ''}`, [style, build]);
  if (!document || !build) return null;
  return { document, build, lookCss, style };
}
