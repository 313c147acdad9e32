// Unicode's stream-safe text format (UAX #15): no more than 30 combining marks in a row, a combining
// grapheme joiner (U+034F) after each 30. A shaper's work on one cluster grows faster than its length,
// so a letter under tens of thousands of accents stalls whatever lays it out; split into clusters of
// at most 31 characters, the work grows with the length. Text with shorter runs is left as it is.

export const COMBINING_GRAPHEME_JOINER = '\u034f';
export const MOST_MARKS_IN_A_ROW = 30;

// Marks stand in for the non-starters of the rule: nearly every character of a non-zero combining
// class is one, and the few marks of class zero only make a break come a little early. The joiner is
// a mark too, but a starter, so it ends a run.
const MARK = '(?:(?!\\u034f)\\p{M})';
const LONG_RUN = new RegExp(`${MARK}{${MOST_MARKS_IN_A_ROW + 1}}`, 'u');
const RUN = new RegExp(`${MARK}{${MOST_MARKS_IN_A_ROW + 1},}`, 'gu');
const THIRTY = new RegExp(`${MARK}{${MOST_MARKS_IN_A_ROW}}`, 'gu');

export function streamSafe(text: string): string {
  if (!LONG_RUN.test(text)) return text;
  // A joiner after every thirty marks of a long run, but not after its last mark.
  return text.replace(RUN, (run) => run.replace(THIRTY, (thirty: string, at: number) => (at + thirty.length < run.length ? thirty + COMBINING_GRAPHEME_JOINER : thirty)));
}

/** A value (a compiled book, say) with every string in it stream-safe; parts without a long run are kept as they are. */
export function streamSafeValue<T>(value: T): T {
  if (typeof value === 'string') return streamSafe(value) as T;
  if (Array.isArray(value)) {
    const out = value.map(streamSafeValue);
    return (out.some((v, i) => v !== value[i]) ? out : value) as T;
  }
  if (value && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype) {
    let out: Record<string, unknown> | undefined;
    for (const [k, v] of Object.entries(value)) {
      const safe = streamSafeValue(v);
      if (safe !== v) (out ??= { ...(value as Record<string, unknown>) })[k] = safe;
    }
    return (out ?? value) as T;
  }
  return value;
}
