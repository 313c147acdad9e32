// The Compile button's work: make the chosen format and offer it to the writer. Runs only when
// asked, never while the writer types.
import type { Document } from '../compile';
import { desktop, joinPath } from '../desktop';
import { markdownPictures, prepareWordPictures, projectPictures, type PictureSource } from './pictures';
import { saveExport } from './save';
import { packInWorker } from './packing';
import type { PackJob } from './packWorker';
import type { WordPicture } from './word';

/** The folder part of a path the save dialog gave. */
const folderOf = (path: string) => path.slice(0, Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')));

export interface PictureWriter {
  mkdir(path: string): Promise<void>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
}

/**
 * The Markdown's pictures in an `images` folder beside it, so its links open in any Markdown viewer.
 * Gives the names that could not be written.
 */
export async function writeMarkdownPictures(document: Document, source: PictureSource, markdownPath: string, fs: PictureWriter): Promise<string[]> {
  const pictures = await markdownPictures(document, source);
  if (pictures.size === 0) return [];
  const folder = joinPath(folderOf(markdownPath) || '.', 'images');
  try {
    await fs.mkdir(folder);
  } catch (e) {
    console.warn(`Could not make ${folder}:`, e);
    return [...pictures.keys()];
  }
  const failed: string[] = [];
  for (const [name, bytes] of pictures) {
    try {
      await fs.writeFile(joinPath(folder, name), bytes);
    } catch (e) {
      console.warn(`Could not write picture ${name}:`, e);
      failed.push(name);
    }
  }
  return failed;
}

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
    const pictures = job.projectId ? prepareWordPictures(job.document, projectPictures(job.projectId, job.folder)) : Promise.resolve(new Map<string, WordPicture>());
    content = await packInWorker(
      pictures.then((ready): PackJob => {
        job.onProgress?.('Packaging…');
        return { type: 'word', document: job.document, pictures: [...ready] };
      }),
    );
  }
  const path = await saveExport(job.document.title, job.format, content);
  if (!path) return 'Compiled.';
  if (job.format === 'markdown' && job.projectId) {
    const failed = await writeMarkdownPictures(job.document, projectPictures(job.projectId, job.folder), path, desktop.fs);
    if (failed.length) return `Compiled to ${path}, but ${failed.length === 1 ? 'one picture' : `${failed.length} pictures`} could not be written beside it.`;
  }
  return `Compiled to ${path}`;
}
