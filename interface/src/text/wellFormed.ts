// Text made well formed where it enters the program: a lone surrogate (half of a pair, which is no
// character at all) becomes U+FFFD. Past this point nothing meets one: not the typesetter's reader, not
// the host's bridge, not a file written as XML or UTF-8.

export const LONE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

type Native = { isWellFormed?: () => boolean; toWellFormed?: () => string };

export function isWellFormed(text: string): boolean {
  const native = (text as unknown as Native).isWellFormed;
  return native ? native.call(text) : !new RegExp(LONE.source).test(text);
}

export function wellFormed(text: string): string {
  if (isWellFormed(text)) return text;
  const native = (text as unknown as Native).toWellFormed;
  return native ? native.call(text) : text.replace(LONE, '\ufffd');
}

const SURROGATE_ESCAPE = /\\u[dD][89a-fA-F]/;

/**
 * JSON read with every string well formed. An escape (`\ud800`) can name a lone surrogate too, also inside
 * a string that is itself JSON (a document's stored content), so those are read and written again.
 */
export function parseWellFormedJson(text: string): unknown {
  if (!SURROGATE_ESCAPE.test(text) && isWellFormed(text)) return JSON.parse(text);
  const revive = (_key: string, value: unknown): unknown => {
    if (typeof value !== 'string') return value;
    const clean = wellFormed(value);
    if (!SURROGATE_ESCAPE.test(clean) || !/^\s*[{[]/.test(clean)) return clean;
    try {
      return JSON.stringify(JSON.parse(clean, revive));
    } catch {
      return clean;
    }
  };
  return JSON.parse(text, revive);
}
