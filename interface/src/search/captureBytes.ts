// Undo's captures of a replace in a form the page can keep and hand back to the worker without
// reading them: the text fields as one block of UTF-16 code units, the rest (ids, counts, anything a
// damaged row holds) as small records. Code units rather than JSON and UTF-8: escaping a book's stored
// JSON into JSON again and encoding it costs several times the copy, and code units give back any
// text exactly, unpaired surrogates too.
import type { ReplaceCapture } from './repository';

export interface CaptureBytes {
  /** The rows without their text fields. */
  head: { [T in keyof ReplaceCapture]: Record<string, unknown>[] };
  /** Each text field's length in `text`, in row and field order; -1 where the field held no text (its value is in `head`). */
  lengths: Int32Array<ArrayBuffer>;
  text: Uint16Array<ArrayBuffer>;
  /** Every text is well-formed UTF-16, so a decoder may read the block whole. */
  wellFormed: boolean;
}

const TEXT_FIELDS: { [T in keyof ReplaceCapture]: readonly string[] } = {
  scenes: ['content', 'title', 'synopsis'],
  matter: ['content', 'title'],
  chapters: ['title'],
  parts: ['title'],
};
const TABLES = Object.keys(TEXT_FIELDS) as (keyof ReplaceCapture)[];
const NOT_TEXT = -1;

export function encodeCapture(capture: ReplaceCapture): CaptureBytes {
  const texts: string[] = [];
  const lengths: number[] = [];
  const head = {} as CaptureBytes['head'];
  for (const table of TABLES)
    head[table] = capture[table].map((row) => {
      const rest: Record<string, unknown> = { ...row };
      for (const field of TEXT_FIELDS[table]) {
        const value = rest[field];
        if (typeof value === 'string') {
          texts.push(value);
          lengths.push(value.length);
          delete rest[field];
        } else lengths.push(NOT_TEXT);
      }
      return rest;
    });
  const text = new Uint16Array(texts.reduce((n, t) => n + t.length, 0));
  let at = 0;
  for (const t of texts) for (let i = 0; i < t.length; i++) text[at++] = t.charCodeAt(i);
  return { head, lengths: Int32Array.from(lengths), text, wellFormed: texts.every(isWellFormed) };
}

// With the u flag a class of surrogates matches only those not in a pair.
const unpaired = /[\ud800-\udfff]/u;
const isWellFormed = (s: string): boolean =>
  typeof (s as { isWellFormed?: () => boolean }).isWellFormed === 'function' ? (s as unknown as { isWellFormed: () => boolean }).isWellFormed() : !unpaired.test(s);

/** Code units back into a string, a slice at a time: one call with a whole scene's units would overrun the stack. */
function unitsToText(units: Uint16Array): string {
  const SLICE = 8192;
  let out = '';
  for (let at = 0; at < units.length; at += SLICE) out += String.fromCharCode(...units.subarray(at, at + SLICE));
  return out;
}

export function decodeCapture({ head, lengths, text, wellFormed }: CaptureBytes): ReplaceCapture {
  // A decoder would turn an unpaired surrogate into U+FFFD; only text without one may go through it.
  const all = wellFormed ? new TextDecoder('utf-16le').decode(text) : unitsToText(text);
  let field = 0;
  let at = 0;
  const out = {} as Record<keyof ReplaceCapture, Record<string, unknown>[]>;
  for (const table of TABLES)
    out[table] = head[table].map((rest) => {
      const row: Record<string, unknown> = { ...rest };
      for (const name of TEXT_FIELDS[table]) {
        const length = lengths[field++]!;
        if (length === NOT_TEXT) continue;
        row[name] = all.slice(at, at + length);
        at += length;
      }
      return row;
    });
  return out as unknown as ReplaceCapture;
}

/** The blocks of memory in a capture, handed to the other side rather than copied. */
export const captureBuffers = (c: CaptureBytes): ArrayBuffer[] => [c.lengths.buffer, c.text.buffer];
