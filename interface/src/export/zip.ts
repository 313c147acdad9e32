// Zipping a package's files: pictures and fonts that are compressed already are stored as they are,
// since deflating them again costs most of an export's time and saves nothing.
import { strToU8, zipSync, type Zippable } from 'fflate';

const COMPRESSED = /\.(jpe?g|png|gif|woff2?|odttf)$/i;

/** Whether a file of this name is kept as it is rather than deflated. */
export const storedAsIs = (path: string) => COMPRESSED.test(path);

/** The files, in the order given, as one ZIP; `mtime` dates every entry. */
export function zipPackage(files: Iterable<[string, string | Uint8Array]>, mtime?: Date): Uint8Array {
  const entries: Zippable = {};
  for (const [path, data] of files) {
    const bytes = typeof data === 'string' ? strToU8(data) : data;
    entries[path] = [bytes, { level: storedAsIs(path) ? 0 : 6, ...(mtime ? { mtime } : {}) }];
  }
  return zipSync(entries);
}
