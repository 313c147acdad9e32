// The book as the print views see it, compiled again whenever the tree, the matter or the book
// content change.
import { useMemo } from 'react';
import { compileBook, compileSettingsFor } from '../compile';
import { useApp } from '../store';
import type { PrintDocument } from './document';

export function usePrintBook(): PrintDocument | null {
  const manuscript = useApp((s) => s.manuscript);
  const matter = useApp((s) => s.matter);
  const content = useApp((s) => s.bookContent);
  return useMemo(() => {
    if (!manuscript) return null;
    const pages = [...matter].sort((a, b) => a.order - b.order);
    return compileBook(manuscript, compileSettingsFor(content, 'print'), pages);
  }, [manuscript, matter, content]);
}
