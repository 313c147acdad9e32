// Whether the typesetter can draw an SVG as an ornament, decided before the file joins the project.
// The typesetter's reader is not an XML parser: it finds the viewBox, one level of groups with
// translate, scale and rotate, and paths (M, L, C, Z), circles and rectangles by plain text search,
// and silently draws nothing of anything else. This check reads the text the same way, so a drawing
// that would print empty or wrong is refused with the reason while the writer can still re-export it.

import { readSvg, svgRefusal } from '../pictures/svgSafety';

export interface SvgReading {
  /** Segments the typesetter would draw. */
  segments: number;
  viewWidth: number;
  viewHeight: number;
}

export type SvgVerdict = { ok: true; reading: SvgReading } | { ok: false; reason: string };

/** The refusal for artwork that is a picture wrapped in SVG. */
export const BITMAP_SVG =
  'That SVG holds a bitmap rather than drawn shapes, so it cannot print as an ornament. Export it again with the artwork as paths.';

const WHITE = /[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+/u;
const NUMBER = /^[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|inf|infinity|nan)$/i;

const readNumbers = (text: string) =>
  text
    .split(WHITE)
    .filter((t) => t !== '' && NUMBER.test(t))
    .map(Number);

/** The value after `pattern` up to the next double quote, as the typesetter finds attributes. */
function quoted(text: string, pattern: string): { value: string; at: number } | undefined {
  const at = text.indexOf(pattern);
  if (at < 0) return undefined;
  const rest = text.slice(at + pattern.length);
  const end = rest.indexOf('"');
  return { value: end < 0 ? rest : rest.slice(0, end), at };
}

const attribute = (text: string, name: string) => {
  const v = quoted(text, `${name}="`);
  return v && NUMBER.test(v.value) ? Number(v.value) : 0;
};

interface Chunk {
  text: string;
  transform: string;
}

function chunks(text: string): { chunks: Chunk[]; nested: boolean } {
  const out: Chunk[] = [];
  let outside = '';
  let rest = text;
  let nested = false;
  for (;;) {
    const at = rest.indexOf('<g');
    if (at < 0) {
      outside += rest;
      break;
    }
    const after = rest[at + 2];
    if (after === undefined || !(after === '>' || WHITE.test(after))) {
      outside += rest.slice(0, at + 2);
      rest = rest.slice(at + 2);
      continue;
    }
    outside += rest.slice(0, at);
    const tagEnd = rest.indexOf('>', at);
    if (tagEnd < 0) {
      outside += rest.slice(at);
      break;
    }
    const tag = rest.slice(at, tagEnd);
    const close = rest.indexOf('</g>', tagEnd + 1);
    const content = close < 0 ? rest.slice(tagEnd + 1) : rest.slice(tagEnd + 1, close);
    if (/<g[\s>]/u.test(content)) nested = true;
    out.push({ text: content, transform: quoted(tag, 'transform="')?.value ?? '' });
    rest = close < 0 ? '' : rest.slice(close + 4);
  }
  out.push({ text: outside, transform: '' });
  return { chunks: out, nested };
}

const pieces = (text: string, element: string) => text.split(element).slice(1);

/** Path commands the typesetter draws; every other letter in path data is dropped with its numbers. */
const DRAWN_COMMANDS = new Set(['M', 'L', 'C', 'Z']);

function pathSegments(data: string, unread: Set<string>): number {
  const tokens = data
    .replace(/,/g, ' ')
    .replace(/[A-Za-z]/g, ' $& ')
    .replace(/-/g, ' -')
    .split(WHITE)
    .filter((t) => t !== '');
  let count = 0;
  let pending: string | undefined;
  let numbers = 0;
  const run = (command: string) => {
    const c = command[0]!.toUpperCase();
    if (c === 'M' && numbers >= 2) count += Math.floor(numbers / 2);
    else if (c === 'L') count += Math.floor(numbers / 2);
    else if (c === 'C') count += Math.floor(numbers / 6);
    else if (c === 'Z') count += 1;
    else if (!DRAWN_COMMANDS.has(c)) unread.add(/[A-Za-z]/.test(c) ? c : command);
    numbers = 0;
  };
  for (const t of tokens) {
    if (NUMBER.test(t)) numbers++;
    else {
      if (pending) run(pending);
      pending = undefined;
      if (t[0] === 'Z' || t[0] === 'z') run(t);
      else pending = t;
    }
  }
  if (pending) run(pending);
  return count;
}

const UNDRAWN_ELEMENTS = ['ellipse', 'line', 'polyline', 'polygon', 'text', 'use', 'image'];
const HIDDEN_SHAPES = ['clipPath', 'mask', 'pattern', 'marker', 'symbol'];

const list = (items: string[]) => (items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`);

/** What the typesetter takes as one drawing; a larger one is left out of the book. */
export const MOST_DRAWING_BYTES = 8 * 1024 * 1024;
export const MOST_DRAWING_SHAPES = 10000;
export const MOST_DRAWING_SEGMENTS = 100000;
export const MOST_DRAWING_NESTING = 32;

/** Paths, circles and rectangles, counted as the typesetter counts them: by their opening text. */
const shapeCount = (text: string) => (text.match(/<path|<circle|<rect/g) ?? []).length;

/** How deep groups nest, as the typesetter measures it (an empty `<g/>` holds nothing). */
function groupDepth(text: string): number {
  let depth = 0;
  let deepest = 0;
  for (const m of text.matchAll(/<(\/?)g(?=[>\s])[^>]*>?/gu)) {
    if (m[1]) depth = Math.max(0, depth - 1);
    else if (!m[0].endsWith('/>')) deepest = Math.max(deepest, ++depth);
  }
  return deepest;
}

/** An SVG file's bytes checked as the typesetter reads them, limits included, before it joins the project. */
export function checkOrnamentFile(bytes: Uint8Array): SvgVerdict {
  const refuse = (why: string): SvgVerdict => ({ ok: false, reason: `That SVG cannot print as an ornament: ${why}` });
  if (bytes.length > MOST_DRAWING_BYTES) return refuse(`it is larger than ${MOST_DRAWING_BYTES >> 20} MB, more than an ornament may be.`);
  const reading = readSvg(bytes);
  if ('refusal' in reading) return { ok: false, reason: reading.refusal };
  const verdict = checkOrnamentSvg(reading.text);
  if (!verdict.ok) return verdict;
  if (shapeCount(reading.text) > MOST_DRAWING_SHAPES) return refuse(`it holds more than ${MOST_DRAWING_SHAPES} paths, more than an ornament may have.`);
  if (groupDepth(reading.text) > MOST_DRAWING_NESTING) return refuse(`it nests its groups more than ${MOST_DRAWING_NESTING} deep, more than an ornament may.`);
  if (verdict.reading.segments > MOST_DRAWING_SEGMENTS) return refuse(`it holds more than ${MOST_DRAWING_SEGMENTS} path commands, more than an ornament may have.`);
  return verdict;
}

/**
 * Reads SVG text as the typesetter does. Refuses, with the reason, a drawing it would print empty,
 * misplaced or missing parts of; accepts one it draws as the file shows it.
 */
export function checkOrnamentSvg(text: string): SvgVerdict {
  if (!/<svg[\s>]/u.test(text)) return { ok: false, reason: 'That file is not an SVG drawing.' };
  const declared = svgRefusal(text);
  if (declared) return { ok: false, reason: declared };
  if (!/<(path|circle|rect)\b/.test(text)) return { ok: false, reason: BITMAP_SVG };
  const refuse = (why: string): SvgVerdict => ({ ok: false, reason: `That SVG cannot print as an ornament: ${why}` });

  const box = quoted(text, 'viewBox="');
  const numbers = box ? readNumbers(box.value) : [];
  const viewWidth = numbers.length >= 3 ? numbers[2]! : 100;
  const viewHeight = numbers.length >= 4 ? numbers[3]! : 100;
  if (numbers.length < 4 || !(viewWidth > 0 && viewHeight > 0 && Number.isFinite(viewWidth) && Number.isFinite(viewHeight)))
    return refuse('it has no viewBox of four numbers separated by spaces (as viewBox="0 0 200 50"), so its size is unknown. Export it again with a viewBox.');
  if (/\s(d|viewBox|transform|cx|cy|r|x|y|width|height)\s*=\s*'/u.test(text) || /\s(d|transform)\s+=|\s(d|transform)=\s+"/u.test(text))
    return refuse('its attributes are written in a form the typesetter does not read (single quotes, or spaces around =). Export it again as plain SVG.');

  const hidden = HIDDEN_SHAPES.filter((e) => new RegExp(`<${e}[\\s>]`, 'u').test(text));
  if (hidden.length) return refuse(`it uses ${list(hidden.map((e) => `<${e}>`))}, whose shapes the typesetter would draw as solid artwork. Export it again with them flattened into plain paths.`);
  const undrawn = UNDRAWN_ELEMENTS.filter((e) => new RegExp(`<${e}[\\s>/]`, 'u').test(text));
  if (undrawn.length) return refuse(`it holds ${list(undrawn.map((e) => `<${e}>`))}, which the typesetter does not draw, so part of it would be missing. Convert every object to a path and export it again.`);
  if (/<(path|circle|rect)\b[^>]*\stransform=/u.test(text))
    return refuse('a shape carries its own transform, which the typesetter does not apply, so it would print out of place. Apply the transforms (or convert to paths with transforms applied) and export it again.');

  const split = chunks(text);
  const transforms = split.chunks.map((c) => c.transform).filter((t) => t.trim() !== '');
  if (split.nested && transforms.length)
    return refuse('it has transformed groups inside groups, and the typesetter applies one level of group transform only. Ungroup the artwork and export it again.');
  const unknownTransforms = [...new Set(transforms.flatMap((t) => [...t.matchAll(/([A-Za-z]+)\s*\(/g)].map((m) => m[1]!)))].filter(
    (name) => !['translate', 'scale', 'rotate'].includes(name),
  );
  if (unknownTransforms.length || transforms.some((t) => /,\s*[A-Za-z]/.test(t)))
    return refuse(`a group uses ${unknownTransforms.length ? list(unknownTransforms.map((n) => `${n}()`)) : 'a transform list joined by commas'}, which the typesetter does not read; it reads translate, scale and rotate only. Apply the transforms and export it again.`);

  let segments = 0;
  const unread = new Set<string>();
  for (const chunk of split.chunks) {
    for (const piece of pieces(chunk.text, '<path')) {
      const d = quoted(piece, 'd="');
      const own = /\sd="/u.exec(piece);
      if (own && d && d.at !== own.index + 1)
        return refuse('a path has an attribute ending in "d" (such as id) before its d attribute, and the typesetter would read that one as the drawing. Export it again with d first, or without ids.');
      if (d) segments += pathSegments(d.value, unread);
    }
    for (const piece of pieces(chunk.text, '<circle')) if (attribute(piece, 'r') > 0) segments += 6;
    for (const piece of pieces(chunk.text, '<rect')) if (attribute(piece, 'width') > 0 && attribute(piece, 'height') > 0) segments += 5;
  }
  if (unread.size) {
    const letters = [...unread].filter((l) => l !== 'e' && l !== 'E').sort();
    const why = [
      ...(letters.length ? [`path commands the typesetter does not read (${list(letters)})`] : []),
      ...(letters.length < unread.size ? ['numbers in exponent form (such as 1e-3)'] : []),
    ];
    return refuse(`its paths use ${list(why)}, so parts of it would print wrongly. Export it again with the paths as M, L, C and Z only, in plain numbers.`);
  }
  if (segments === 0) return refuse('the typesetter finds no path, circle or rectangle it can draw in it.');
  return { ok: true, reading: { segments, viewWidth, viewHeight } };
}
