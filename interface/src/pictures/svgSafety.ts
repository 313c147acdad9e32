// SVG that declares a DOCTYPE or entities is never taken in: the web view expands entities when it
// shows the picture, and a few hundred bytes of nested ones (billion laughs) stop the page for good.
// A drawing needs neither, and the typesetter's own reader never reads them.
//
// The check only holds when it reads the text the web view's XML parser reads. That parser takes the
// encoding from a byte-order mark, else from the first four bytes (UTF-16 and UTF-32 in either byte
// order), else from the encoding declaration. Only UTF-8 is taken in, so the text checked here is the
// text the parser sees; anything else is refused before it is looked at.

export const SVG_DECLARATIONS =
  'That SVG declares a DOCTYPE or entities, which a drawing never needs and which can stop the program answering. Export it again as plain SVG without them.';

export const svgEncodingRefusal = (encoding: string) =>
  `That SVG is written in ${encoding}, and Tessalind reads drawings written in UTF-8 only. Export it again as UTF-8.`;

export const SVG_NOT_UTF8 = 'That SVG is not readable UTF-8 text. Export it again as UTF-8.';

export type SvgReading = { text: string } | { refusal: string };

/** Encodings an XML parser recognises from the first bytes, as byte prefixes; the longest match wins. */
const MARKS: [number[], string][] = [
  [[0x00, 0x00, 0xfe, 0xff], 'UTF-32'],
  [[0xff, 0xfe, 0x00, 0x00], 'UTF-32'],
  [[0x00, 0x00, 0xff, 0xfe], 'UTF-32'],
  [[0xfe, 0xff, 0x00, 0x00], 'UTF-32'],
  [[0xfe, 0xff], 'UTF-16'],
  [[0xff, 0xfe], 'UTF-16'],
  [[0x4c, 0x6f, 0xa7, 0x94], 'EBCDIC'],
];

/** The encoding the first bytes name when it is not UTF-8, or undefined. */
function markedEncoding(bytes: Uint8Array): string | undefined {
  for (const [mark, name] of MARKS) if (mark.every((b, i) => bytes[i] === b)) return name;
  // Without a mark, a zero among the first four bytes is UTF-16 or UTF-32 (of either order) to a
  // parser; XML text in UTF-8 never holds one.
  const head = bytes.subarray(0, 4);
  if (head.includes(0)) return head.length === 4 && head.filter((b) => b === 0).length === 3 ? 'UTF-32' : 'UTF-16';
  return undefined;
}

const DECLARATION = /^\s*<\?xml\s[^>]*?\bencoding\s*=\s*(["'])([^"']*)\1/;

/** The text of SVG bytes as an XML parser reads them, or the reason they are not taken in. */
export function readSvg(bytes: Uint8Array): SvgReading {
  const marked = markedEncoding(bytes);
  if (marked) return { refusal: svgEncodingRefusal(marked) };
  let text: string;
  try {
    // The decoder drops a UTF-8 byte-order mark.
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return { refusal: SVG_NOT_UTF8 };
  }
  const declared = DECLARATION.exec(text)?.[2]?.trim();
  if (declared !== undefined && !/^utf-?8$/i.test(declared)) return { refusal: svgEncodingRefusal(declared || 'an unnamed encoding') };
  const refusal = svgRefusal(text);
  return refusal ? { refusal } : { text };
}

/** The reason SVG bytes may not be taken in, or undefined when they may. */
export function svgBytesRefusal(bytes: Uint8Array): string | undefined {
  const reading = readSvg(bytes);
  return 'refusal' in reading ? reading.refusal : undefined;
}

/** The reason an SVG's text may not be taken in, or undefined when it may. */
export function svgRefusal(text: string): string | undefined {
  return /<!\s*(DOCTYPE|ENTITY)/i.test(text) ? SVG_DECLARATIONS : undefined;
}
