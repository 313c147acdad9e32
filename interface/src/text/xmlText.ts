// Text bound for an XML part. XML 1.0 forbids most control characters and U+FFFE, U+FFFF, and a lone
// surrogate cannot be written as UTF-8 at all: one such character makes the whole file unreadable.

const PATTERN = '[\\u0000-\\u0008\\u000B\\u000C\\u000E-\\u001F\\uFFFE\\uFFFF]|[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])|(?<![\\uD800-\\uDBFF])[\\uDC00-\\uDFFF]';
const FORBIDDEN = new RegExp(PATTERN);
const EVERY_FORBIDDEN = new RegExp(PATTERN, 'g');

/** The text without the characters XML forbids. */
export function xmlText(text: string): string {
  if (!FORBIDDEN.test(text)) return text;
  return text.replace(EVERY_FORBIDDEN, '');
}

/** True when the text holds a character no XML part may carry. */
export function holdsForbiddenXml(text: string): boolean {
  return FORBIDDEN.test(text);
}

/** A copy of a value (a compiled book, say) with every string in it made fit for XML. */
export function xmlSafe<T>(value: T): T {
  if (typeof value === 'string') return xmlText(value) as T;
  if (Array.isArray(value)) return value.map(xmlSafe) as T;
  if (value && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = xmlSafe(v);
    return out as T;
  }
  return value;
}
