// The Compile button's work: make the chosen format and offer it to the writer. Runs only when
// asked, never while the writer types.
import type { Document } from '../compile';
import { prepareWordPictures, projectPictures } from './pictures';
import { saveExport } from './save';
import { packInWorker } from './packing';

export interface CompileJob {
  document: Document;
  format: 'markdown' | 'docx';
  /** The Markdown already shown, used as it is. */
  markdown: string;
  projectId: string | null;
  folder: string | null;
  /** Told what the export is doing, for a long one. */
  onProgress?: (stage: string) => void;
}

/** Gives the notice to show: where the file went, or "Compiled." when no path came back. */
export async function compileToFile(job: CompileJob): Promise<string> {
  let content: string | Uint8Array = job.markdown;
  if (job.format === 'docx') {
    job.onProgress?.('Reading pictures…');
    const pictures = job.projectId ? await prepareWordPictures(job.document, projectPictures(job.projectId, job.folder)) : new Map();
    job.onProgress?.('Packaging…');
    content = await packInWorker({ type: 'word', document: job.document, pictures: [...pictures] });
  }
  const path = await saveExport(job.document.title, job.format, content);
  return path ? `Compiled to ${path}` : 'Compiled.';
}
