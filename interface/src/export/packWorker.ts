// Packaging exports off the page's thread: building a Word or EPUB package of a long book with its
// pictures takes seconds, which would freeze the window.
import { answerRequests } from '../db/workers';
import type { Block, Document } from '../compile';
import { writeEpub, type EpubCover, type EpubOptions, type EpubPicture } from '../ebook/epub';
import type { BookStyle } from '../ebook/style';
import { writeWordDocument, type WordPicture } from './word';

export type PackJob =
  | { type: 'word'; document: Document; pictures: [string, WordPicture][] }
  | {
      type: 'epub';
      document: Document;
      style: BookStyle;
      faces: [string, Uint8Array][];
      cover: EpubCover | undefined;
      pictures: [string, EpubPicture][];
      options: EpubOptions;
    };

/** How a job arrives: the job with no blocks, its blocks in slices, then the end (see packing.ts). */
export type PackPart = { part: 'job'; job: PackJob } | { part: 'blocks'; blocks: Block[] } | { part: 'end' };


export async function pack(job: PackJob): Promise<Uint8Array> {
  if (job.type === 'word') return writeWordDocument(job.document, new Map(job.pictures));
  return writeEpub(job.document, job.style, new Map(job.faces), job.cover, new Map(job.pictures), job.options);
}

/** Takes one part of a job as it arrives; gives the whole job at its end. */
export function jobAssembler(): (part: PackPart) => PackJob | null {
  let job: PackJob | null = null;
  return (part) => {
    if (part.part === 'job') job = part.job;
    else if (part.part === 'blocks') job?.document.blocks.push(...part.blocks);
    return part.part === 'end' ? job : null;
  };
}

// In a worker the parts arrive here, in order; the last is answered with the package. Imported elsewhere
// (tests, the page's fallback) nothing is listened to.
const receive = jobAssembler();
answerRequests<PackPart>(
  (part) => {
    const job = receive(part);
    return job ? pack(job) : null;
  },
  (value) => (value instanceof Uint8Array ? [value.buffer as ArrayBuffer] : []),
);
