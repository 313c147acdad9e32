// A manuscript read off the page's thread: unpacking a Word file, converting it and guessing the book's
// shape take long enough on a big file to stop the window answering.
import { buildImport } from './build';
import { detectStructure } from './detect';
import { readMarkdownManuscript } from './markdown';
import type { ImportedManuscript } from './types';
import { readWordManuscript } from './word';

export interface ReadRequest {
  bytes: Uint8Array;
  markdown: boolean;
}

export interface ReadBook {
  book: ImportedManuscript;
  warnings: string[];
}

export type ReadReply = { ok: true; value: ReadBook } | { ok: false; error: string };

export async function readBook({ bytes, markdown }: ReadRequest): Promise<ReadBook> {
  const read = markdown ? readMarkdownManuscript(bytes) : await readWordManuscript(bytes);
  return { book: buildImport(detectStructure(read.paragraphs), read.paragraphs), warnings: read.warnings };
}

const scope = globalThis as unknown as { WorkerGlobalScope?: unknown; onmessage: unknown; postMessage: (m: ReadReply) => void };
if (typeof scope.WorkerGlobalScope !== 'undefined') {
  scope.onmessage = async (e: MessageEvent<ReadRequest>) => {
    try {
      scope.postMessage({ ok: true, value: await readBook(e.data) });
    } catch (err) {
      scope.postMessage({ ok: false, error: err instanceof Error ? err.message : String(err) });
    }
  };
}
