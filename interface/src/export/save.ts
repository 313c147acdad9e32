// Handing an exported file to the writer: a save dialog in the desktop program, a download in a
// plain browser.
import { desktop } from '../desktop';

export type ExportFormat = 'markdown' | 'docx' | 'epub';

export const exportFormats: Record<ExportFormat, { label: string; extension: string; type: string }> = {
  markdown: { label: 'Markdown', extension: 'md', type: 'text/markdown' },
  docx: { label: 'Word', extension: 'docx', type: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document' },
  epub: { label: 'EPUB', extension: 'epub', type: 'application/epub+zip' },
};

/** The book title as a file name: lower case, other characters made single hyphens. */
export function exportFileStem(title: string): string {
  const stem = title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
  return stem === '' ? 'manuscript' : stem;
}

export const exportFileName = (title: string, format: ExportFormat) => `${exportFileStem(title)}.${exportFormats[format].extension}`;

/** Hands the content to the browser as a download named `name`. */
export function download(name: string, type: string, content: string | Uint8Array): void {
  const blob = new Blob([content as BlobPart], { type });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.rel = 'noopener';
  document.body.append(link);
  link.click();
  link.remove();
  // The browser reads the address when the download starts, which may be after this turn.
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

/**
 * Offers the file to the writer. Gives the path written, or nothing when the writer cancelled or
 * the program runs in a plain browser (where the file becomes a download).
 */
export async function saveExport(title: string, format: ExportFormat, content: string | Uint8Array): Promise<string | null> {
  const name = exportFileName(title, format);
  const { extension, type } = exportFormats[format];
  if (!desktop.isDesktop) {
    download(name, type, content);
    return null;
  }
  const path = await desktop.dialog.save({ defaultPath: name, filters: [{ name: format, extensions: [extension] }] });
  if (!path) return null;
  if (typeof content === 'string') await desktop.fs.writeTextFile(path, content);
  else await desktop.fs.writeFile(path, content);
  return path;
}
