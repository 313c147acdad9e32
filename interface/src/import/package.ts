// A Word package opened with a limit on what it may unpack to. Every part is inflated a little at a time
// and counted as it comes, so a small file built to unpack to gigabytes (a zip bomb) is refused after
// reading no more than the limit, instead of filling the memory of the page.
import { Inflate, zipSync } from 'fflate';

const MB = 1024 * 1024;

/** No part of a real manuscript comes near these: a 1,000,000-word book's document.xml is well under it. */
export const PART_LIMIT = 100 * MB;
export const PACKAGE_LIMIT = 400 * MB;

export const NOT_A_DOCX = 'it is not a Word document (.docx).';
export const TOO_LARGE = (limit: number) =>
  `it unpacks to more than ${limit / MB} MB, far more than any manuscript, so it was not opened. Save it again from Word and try that copy.`;

export interface Limits {
  part: number;
  whole: number;
}

interface Entry {
  name: string;
  method: number;
  compressed: Uint8Array;
}

const u16 = (b: Uint8Array, at: number) => b[at] | (b[at + 1] << 8);
const u32 = (b: Uint8Array, at: number) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (b[at + 3] << 24)) >>> 0;

/** The entries the central directory lists, each with its compressed bytes; a damaged package is refused. */
function entriesOf(bytes: Uint8Array): Entry[] {
  // The end record sits in the last 22 bytes plus a comment of at most 65,535.
  let end = -1;
  for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 0xffff); at--) {
    if (u32(bytes, at) === 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new Error(NOT_A_DOCX);
  const count = u16(bytes, end + 10);
  let at = u32(bytes, end + 16);
  const names = new TextDecoder();
  const entries: Entry[] = [];
  for (let i = 0; i < count; i++) {
    if (at + 46 > bytes.length || u32(bytes, at) !== 0x02014b50) throw new Error(NOT_A_DOCX);
    const method = u16(bytes, at + 10);
    const size = u32(bytes, at + 20);
    const nameLength = u16(bytes, at + 28);
    const local = u32(bytes, at + 42);
    const name = names.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    // Sizes of all ones mean a ZIP64 package, which no Word document needs.
    if (size === 0xffffffff || local === 0xffffffff || local + 30 > bytes.length || u32(bytes, local) !== 0x04034b50) throw new Error(NOT_A_DOCX);
    const start = local + 30 + u16(bytes, local + 26) + u16(bytes, local + 28);
    if (start + size > bytes.length) throw new Error(NOT_A_DOCX);
    entries.push({ name, method, compressed: bytes.subarray(start, start + size) });
    at += 46 + nameLength + u16(bytes, at + 30) + u16(bytes, at + 32);
  }
  return entries;
}

class TooLarge extends Error {}

/**
 * Inflates one entry a few kilobytes at a time, handing each piece to `take` and stopping with `TooLarge`
 * the moment `allowed` bytes are passed.
 */
function inflateCounted(entry: Entry, allowed: number, take: (piece: Uint8Array) => void): number {
  let total = 0;
  const count = (piece: Uint8Array) => {
    total += piece.length;
    if (total > allowed) throw new TooLarge();
    take(piece);
  };
  if (entry.method === 0) {
    count(entry.compressed);
    return total;
  }
  if (entry.method !== 8) throw new Error(NOT_A_DOCX);
  const inflate = new Inflate((piece) => count(piece));
  const step = 4096;
  try {
    for (let at = 0; at < entry.compressed.length; at += step) {
      inflate.push(entry.compressed.subarray(at, at + step), at + step >= entry.compressed.length);
    }
    if (entry.compressed.length === 0) inflate.push(new Uint8Array(0), true);
  } catch (e) {
    if (e instanceof TooLarge) throw e;
    throw new Error(NOT_A_DOCX);
  }
  return total;
}

function joined(pieces: Uint8Array[], length: number): Uint8Array {
  const out = new Uint8Array(length);
  let at = 0;
  for (const p of pieces) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

export interface WordPackage {
  /** The text of word/document.xml, empty when the package has none. */
  documentXml: string;
  /** The same package rebuilt from the parts as counted, stored without compression, pictures left empty. */
  checked: Uint8Array;
}

/**
 * Opens a Word package within the limits: each part and the whole are counted as they unpack, beyond
 * either the file is refused. The reader is then given only what was counted, so nothing it unpacks can
 * be larger than what was checked here.
 */
export function openWordPackage(bytes: Uint8Array, limits: Limits = { part: PART_LIMIT, whole: PACKAGE_LIMIT }): WordPackage {
  const parts: Record<string, Uint8Array> = {};
  let whole = 0;
  for (const entry of entriesOf(bytes)) {
    if (entry.name.endsWith('/')) continue;
    // Pictures are not brought in, so only their size is counted.
    const keep = !entry.name.startsWith('word/media/');
    const pieces: Uint8Array[] = [];
    const partBound = limits.part <= limits.whole - whole;
    let size: number;
    try {
      size = inflateCounted(entry, partBound ? limits.part : limits.whole - whole, (piece) => {
        if (keep) pieces.push(piece);
      });
    } catch (e) {
      if (e instanceof TooLarge) throw new Error(TOO_LARGE(partBound ? limits.part : limits.whole));
      throw e;
    }
    whole += size;
    parts[entry.name] = keep ? joined(pieces, size) : new Uint8Array(0);
  }
  const document = parts['word/document.xml'];
  const documentXml = document ? new TextDecoder().decode(document) : '';
  return { documentXml, checked: zipSync(parts, { level: 0 }) };
}
