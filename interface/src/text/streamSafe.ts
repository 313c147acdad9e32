// Stream-safe text for a shaper the program does not own (the ebook's reader): no long run of combining
// marks, a combining grapheme joiner (U+034F) put in where a run would grow too long. A shaper's work
// on one cluster grows faster than its length, so a letter under tens of thousands of accents stalls
// whatever lays it out; cut into short runs, the work grows with the length. Text with shorter runs
// is left as it is. The typesetter cuts the text it shapes by itself and needs none of this.
//
// The rule is the typesetter's own (`shaping_cuts` in typeset/src/text/stream_safe.cpp), kept the same
// case for case: text joined here is cut by the typesetter at exactly these joiners and nowhere else.

export const COMBINING_GRAPHEME_JOINER = '\u034f';
export const MOST_MARKS_IN_A_ROW = 30;

const JOINER = 0x034f;

// What a shaper attaches to a base, or passes over when it looks back for one: every mark, of any
// combining class, and the default ignorables.
const MARK = /[\p{M}\p{Default_Ignorable_Code_Point}]/u;

/** The marks of a character's compatibility decomposition: at its start, at its end, and whether it holds nothing else. */
interface Marks {
  leading: number;
  trailing: number;
  only: boolean;
}
const known = new Map<number, Marks>();

function classify(character: string, code: number): Marks {
  let marks = known.get(code);
  if (marks) return marks;
  let count = 0;
  let run = 0;
  let leading = 0;
  let baseSeen = false;
  for (const c of character.normalize('NFKD')) {
    count += 1;
    if (MARK.test(c)) {
      run += 1;
    } else {
      if (!baseSeen) leading = run;
      baseSeen = true;
      run = 0;
    }
  }
  if (!baseSeen) leading = run;
  marks = { leading, trailing: run, only: !baseSeen && count > 0 };
  known.set(code, marks);
  return marks;
}

export function streamSafe(text: string): string {
  let out = '';
  let copied = 0; // text before this index is in `out`
  let part = 0; // where the current part begins
  let run = 0; // marks in a row after the base or the part's leading joiner
  let joiner = -1; // the text's last joiner inside that run
  let afterJoiner = 0; // the marks of the run after it
  for (let i = 0; i < text.length; ) {
    const at = i;
    const code = text.codePointAt(i) ?? 0;
    i += code > 0xffff ? 2 : 1;
    if (code < 0x80) {
      run = 0;
      joiner = -1;
      continue;
    }
    if (code === JOINER) {
      if (at === part) continue;
      if (run >= MOST_MARKS_IN_A_ROW) {
        part = at;
        run = 0;
        joiner = -1;
      } else {
        run += 1;
        joiner = at;
        afterJoiner = 0;
      }
      continue;
    }
    const n = classify(text.slice(at, i), code);
    if (run + n.leading > MOST_MARKS_IN_A_ROW && joiner >= 0) {
      part = joiner;
      run = afterJoiner;
      joiner = -1;
    }
    if (run + n.leading > MOST_MARKS_IN_A_ROW) {
      out += text.slice(copied, at) + COMBINING_GRAPHEME_JOINER;
      copied = at;
      part = at;
      run = 0;
    }
    if (n.only) {
      run += n.leading;
      afterJoiner += n.leading;
    } else {
      run = n.trailing;
      joiner = -1;
    }
  }
  return copied === 0 ? text : out + text.slice(copied);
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
