// Packaging exports off the page's thread: building a Word or EPUB package of a long book with its
// pictures takes seconds, which would freeze the window.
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

export type PackReply = { ok: true; bytes: Uint8Array } | { ok: false; error: string };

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

// In a worker the job arrives here; imported elsewhere (tests, the page's fallback) nothing is listened to.
const scope = globalThis as unknown as {
  WorkerGlobalScope?: unknown;
  onmessage: unknown;
  postMessage: (m: PackReply | 'ready', transfer?: Transferable[]) => void;
};
if (typeof scope.WorkerGlobalScope !== 'undefined') {
  const receive = jobAssembler();
  scope.onmessage = async (e: MessageEvent<PackPart>) => {
    const job = receive(e.data);
    if (!job) return;
    try {
      const bytes = await pack(job);
      scope.postMessage({ ok: true, bytes }, [bytes.buffer as ArrayBuffer]);
    } catch (err) {
      scope.postMessage({ ok: false, error: err instanceof Error ? err.message : String(err) });
    }
  };
  scope.postMessage('ready');
}
