// A manuscript read off the page's thread: unpacking a Word file, converting it and guessing the book's
// shape take long enough on a big file to stop the window answering.
import { answerRequests } from '../db/workers';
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


export async function readBook({ bytes, markdown }: ReadRequest): Promise<ReadBook> {
  const read = markdown ? readMarkdownManuscript(bytes) : await readWordManuscript(bytes);
  return { book: buildImport(detectStructure(read.paragraphs), read.paragraphs), warnings: read.warnings };
}

// In a worker the requests arrive here; imported elsewhere (tests, the page's fallback) nothing is listened to.
answerRequests<ReadRequest>(readBook);
