// A failure as the writer reads it. Errors carry a programmer's prefix ("Error: ", "TypeError: ")
// when turned into text; a notice gives only the sentence itself.

const PREFIX = /^(?:[A-Za-z]*(?:Error|Exception):\s*)+/;

/** The text of a failure for a notice or an error line, without an error-type prefix. */
export function failureNotice(e: unknown): string {
  const text = e instanceof Error ? e.message || e.name : String(e);
  return text.replace(PREFIX, '') || text;
}
