// The Compile button's work: make the chosen format and offer it to the writer. Runs only when
// asked, never while the writer types.
import type { Document } from '../compile';
import { prepareWordPictures, projectPictures } from './pictures';
import { saveExport } from './save';
import { writeWordDocument } from './word';

export interface CompileJob {
  document: Document;
  format: 'markdown' | 'docx';
  /** The Markdown already shown, used as it is. */
  markdown: string;
  projectId: string | null;
  folder: string | null;
}

/** Gives the notice to show: where the file went, or "Compiled." when no path came back. */
export async function compileToFile(job: CompileJob): Promise<string> {
  let content: string | Uint8Array = job.markdown;
  if (job.format === 'docx') {
    const pictures = job.projectId ? await prepareWordPictures(job.document, projectPictures(job.projectId, job.folder)) : new Map();
    content = await writeWordDocument(job.document, pictures);
  }
  const path = await saveExport(job.document.title, job.format, content);
  return path ? `Compiled to ${path}` : 'Compiled.';
}
