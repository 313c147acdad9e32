// The web view parses only SVG text this module wrote. Its XML parser has more ways in than any pattern
// can know (encodings named by processing instructions, entities, DTDs), so a received drawing is never
// shown as it came: it is decoded strictly as UTF-8, read by a small XML reader that has no DTD support
// at all, cut down to the elements and attributes a drawing needs, and written out again as plain ASCII
// text with every value escaped. What that reader cannot take is refused with the reason.

import { LONE } from '../text/wellFormed';

export const SVG_DECLARATIONS =
  'That SVG declares a DOCTYPE or entities, which a drawing never needs and which can stop the program answering. Export it again as plain SVG without them.';

export const svgEncodingRefusal = (encoding: string) =>
  `That SVG is written in ${encoding}, and Tessalind reads drawings written in UTF-8 only. Export it again as UTF-8.`;

export const SVG_NOT_UTF8 = 'That SVG is not readable UTF-8 text. Export it again as UTF-8.';

export const NOT_SVG = 'That file is not an SVG drawing.';

/** The refusal of a drawing the reader cannot take, with what it found. */
export const svgUnreadable = (why: string) => `That SVG cannot be read as a plain drawing: ${why}. Export it again as plain SVG.`;

/** Elements nested deeper than this are refused: no drawing needs them, and they only cost the page. */
export const MOST_SVG_NESTING = 256;

/**
 * How many more elements <use> may draw than the file holds. Uses of groups that use groups multiply
 * (ten to a level, nine levels are a billion), so the copies are counted before the page draws them; and
 * each copy of a curved, translucent path costs the web view kilobytes, so even a flat list of uses is held
 * to what an ornament needs.
 */
export const MOST_SVG_COPIES = 20000;

export type SvgReading = { text: string } | { refusal: string };

const SVG_NS = 'http://www.w3.org/2000/svg';
const XLINK_NS = 'http://www.w3.org/1999/xlink';
const XML_NS = 'http://www.w3.org/XML/1998/namespace';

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

/** The encoding the first bytes name when it is not UTF-8, or undefined; only for a clearer refusal. */
function markedEncoding(bytes: Uint8Array): string | undefined {
  for (const [mark, name] of MARKS) if (mark.every((b, i) => bytes[i] === b)) return name;
  const head = bytes.subarray(0, 4);
  if (head.includes(0)) return head.length === 4 && head.filter((b) => b === 0).length === 3 ? 'UTF-32' : 'UTF-16';
  return undefined;
}

/** SVG bytes as text: strict UTF-8 only, a UTF-8 byte-order mark dropped, line ends as XML reads them. */
export function decodeSvg(bytes: Uint8Array): SvgReading {
  const marked = markedEncoding(bytes);
  if (marked) return { refusal: svgEncodingRefusal(marked) };
  try {
    // Fatal: overlong forms, surrogates and stray bytes are refused, never replaced.
    return { text: new TextDecoder('utf-8', { fatal: true }).decode(bytes).replace(/\r\n?/g, '\n') };
  } catch {
    return { refusal: SVG_NOT_UTF8 };
  }
}

// What a drawing needs. Anything else is left out of the text the web view sees, with all it holds.
const ELEMENTS = new Set([
  'svg', 'g', 'defs', 'symbol', 'use', 'switch', 'a',
  'path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon',
  'linearGradient', 'radialGradient', 'stop', 'clipPath', 'mask', 'pattern',
  'style', 'image',
]);
// Text is left out: the typesetter draws none, and the web view's text layout of a run of marks or of one
// long line costs time that grows with its square, where a few kilobytes hold the page for minutes.

/** Properties a drawing's style may set; each is also a presentation attribute. */
const PROPERTIES = new Set([
  'fill', 'fill-opacity', 'fill-rule', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-linecap', 'stroke-linejoin',
  'stroke-miterlimit', 'stroke-dasharray', 'stroke-dashoffset', 'opacity', 'color', 'display', 'visibility', 'overflow',
  'clip-path', 'clip-rule', 'mask', 'mask-type', 'stop-color', 'stop-opacity', 'font', 'font-family', 'font-size',
  'font-weight', 'font-style', 'font-variant', 'font-stretch', 'font-size-adjust', 'font-kerning', 'text-anchor',
  'dominant-baseline', 'alignment-baseline', 'baseline-shift', 'letter-spacing', 'word-spacing', 'text-decoration',
  'writing-mode', 'direction', 'unicode-bidi', 'white-space', 'line-height', 'paint-order', 'vector-effect',
  'shape-rendering', 'text-rendering', 'color-interpolation', 'color-rendering', 'image-rendering', 'mix-blend-mode',
  'isolation', 'transform', 'transform-origin', 'transform-box',
]);

const ATTRIBUTES = new Set([
  ...PROPERTIES,
  'id', 'class', 'style', 'd', 'x', 'y', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'rx', 'ry', 'fx', 'fy', 'fr',
  'width', 'height', 'points', 'pathLength', 'viewBox', 'preserveAspectRatio', 'offset', 'gradientUnits',
  'gradientTransform', 'spreadMethod', 'href', 'clipPathUnits', 'maskUnits', 'maskContentUnits', 'patternUnits',
  'patternContentUnits', 'patternTransform',
  'dx', 'dy', 'rotate', 'textLength', 'lengthAdjust', 'startOffset', 'method', 'spacing', 'side', 'type',
]);

/** CSS functions a value may use; url() only to a part of the same drawing. */
const FUNCTIONS = new Set(['rgb', 'rgba', 'hsl', 'hsla', 'url', 'translate', 'translatex', 'translatey', 'scale', 'scalex', 'scaley', 'rotate', 'matrix', 'skewx', 'skewy']);
const LOCAL_URL_AT = /url\s*\(\s*(["']?)#[^"'()\s\\<>]*\1\s*\)/iy;
const LOCAL_HREF = /^#[^"'()\s\\<>]*$/;
const PICTURE_DATA = /^data:image\/(png|jpeg|gif|webp);base64,[A-Za-z0-9+/=\s]*$/;

/** Whether a value (of an attribute or a style property) reaches nothing outside the drawing. */
function safeValue(value: string): boolean {
  // Escapes could spell a function name or url in a way no pattern here sees.
  if (/[\\@<>]/.test(value)) return false;
  if (!value.includes('(')) return true;
  // Only a name that starts a word is tried, and a url is read where it stands: each character is looked
  // at a bounded number of times, however long a run of letters a value holds.
  for (const m of value.matchAll(/(?<![\w-])([A-Za-z_-][\w-]*)\s*\(/g)) {
    const name = m[1]!.toLowerCase();
    if (!FUNCTIONS.has(name)) return false;
    LOCAL_URL_AT.lastIndex = m.index;
    if (name === 'url' && !LOCAL_URL_AT.test(value)) return false;
  }
  return true;
}

/** A style's declarations with only the allowed properties and safe values, or '' when none is left. */
function cleanDeclarations(style: string): string {
  const kept: string[] = [];
  for (const declaration of style.split(';')) {
    const colon = declaration.indexOf(':');
    if (colon < 0) continue;
    const property = declaration.slice(0, colon).trim().toLowerCase();
    const value = declaration.slice(colon + 1).trim();
    if (PROPERTIES.has(property) && value && safeValue(value)) kept.push(`${property}:${value}`);
  }
  return kept.join(';');
}

/** A style sheet cut down to plain rules of allowed declarations; at-rules and comments go. */
function cleanStyleSheet(sheet: string): string {
  const text = sheet.replace(/\/\*[\s\S]*?(\*\/|$)/g, ' ');
  const rules: string[] = [];
  let at = 0;
  while (at < text.length) {
    const open = text.indexOf('{', at);
    if (open < 0) break;
    const selector = text.slice(at, open).trim();
    // A block's end, counting nested blocks (of at-rules, which are dropped whole).
    let depth = 1;
    let close = open + 1;
    for (; close < text.length && depth > 0; close++) {
      if (text[close] === '{') depth++;
      else if (text[close] === '}') depth--;
    }
    const body = text.slice(open + 1, close - 1);
    at = close;
    const lastStatement = selector.lastIndexOf(';');
    const own = lastStatement >= 0 ? selector.slice(lastStatement + 1).trim() : selector;
    if (!own || /[\\<{}@;]/.test(own) || body.includes('{')) continue;
    const declarations = cleanDeclarations(body);
    if (declarations) rules.push(`${own}{${declarations}}`);
  }
  return rules.join('');
}

/**
 * A character XML does not allow in a document (ESC, NUL, U+FFFE, a lone surrogate). Written as what is
 * left out rather than what is let in: a negated class over all of Unicode is slow on a large drawing.
 * Without the global flag, so `test` and `exec` keep no position between calls.
 */
const NOT_XML_CHAR = new RegExp(`[\\x00-\\x08\\x0b\\x0c\\x0e-\\x1f\\ufffe\\uffff]|${LONE.source}`);
const NAME = /[:A-Z_a-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u02FF\u0370-\u037D\u037F-\u1FFF\u200C\u200D\u2070-\u218F\u2C00-\u2FEF\u3001-\uD7FF\uF900-\uFDCF\uFDF0-\uFFFD\u{10000}-\u{EFFFF}][-.0-9:A-Z_a-z\u00B7\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u037D\u037F-\u1FFF\u200C\u200D\u203F\u2040\u2070-\u218F\u2C00-\u2FEF\u3001-\uD7FF\uF900-\uFDCF\uFDF0-\uFFFD\u{10000}-\u{EFFFF}]*/uy;
const SPACE = /[ \t\n\r]*/y;
const DECLARATION = /<\?xml[ \t\n]+version[ \t\n]*=[ \t\n]*(["'])1\.[0-9]+\1(?:[ \t\n]+encoding[ \t\n]*=[ \t\n]*(["'])([A-Za-z][A-Za-z0-9._-]*)\2)?(?:[ \t\n]+standalone[ \t\n]*=[ \t\n]*(["'])(?:yes|no)\4)?[ \t\n]*\?>/y;
const PREDEFINED: Record<string, string> = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

class Refusal extends Error {}
const refuse = (message: string): never => {
  throw new Refusal(message);
};

const hex = (c: number) => `&#x${c.toString(16)};`;

/** Text escaped for an attribute value or element content, in ASCII only. */
function escaped(text: string, attribute: boolean): string {
  if (!/[^\x20-\x7e]|[&<>"]/.test(text)) return text;
  let out = '';
  for (const ch of text) {
    const c = ch.codePointAt(0)!;
    if (ch === '&') out += '&amp;';
    else if (ch === '<') out += '&lt;';
    else if (ch === '>') out += '&gt;';
    else if (ch === '"' && attribute) out += '&quot;';
    else if (c > 0x7e || c < 0x20) out += c === 0x0a && !attribute ? ch : hex(c);
    else out += ch;
  }
  return out;
}

/** Replaces character and predefined references; any other entity is refused, as nothing defines it. */
function expand(raw: string): string {
  if (!raw.includes('&')) return raw;
  return raw.replace(/&([^;&<]*)(;?)/g, (whole, body: string, semi: string) => {
    if (!semi) return refuse(svgUnreadable('it holds an & that begins no reference'));
    const numeric = /^#(?:x([0-9A-Fa-f]+)|([0-9]+))$/.exec(body);
    if (numeric) {
      const code = numeric[1] !== undefined ? parseInt(numeric[1], 16) : parseInt(numeric[2]!, 10);
      const ch = code <= 0x10ffff ? String.fromCodePoint(code) : '';
      if (!ch || NOT_XML_CHAR.test(ch)) refuse(svgUnreadable(`it refers to a character XML does not allow (${whole})`));
      return ch;
    }
    if (body in PREDEFINED) return PREDEFINED[body]!;
    return refuse(/^[A-Za-z_:][\w.:-]*$/.test(body) ? SVG_DECLARATIONS : svgUnreadable(`it holds a reference XML does not allow (${whole.slice(0, 20)})`));
  });
}

interface Frame {
  qname: string;
  /** Namespaces declared in scope, prefix to URI ('' for the default). */
  scope: Map<string, string>;
  kept: boolean;
  local: string;
  /** Whether the start tag still waits for its '>': nothing of the element's content is written yet. */
  open: boolean;
  /** The text of a kept style element, gathered until it ends. */
  sheet?: string[];
  /** The element's place among the kept ones. */
  node: number;
}

/** A kept element, for counting what <use> copies: its parent, its id, and the id a use draws. */
interface Node {
  parent: number;
  id?: string;
  uses?: string;
}

/**
 * How many elements the drawing draws with every <use> drawn out, up to `most` + 1; Infinity when a use
 * draws itself. A use of an element that is not kept draws nothing.
 */
function drawnElements(nodes: Node[], most: number): number {
  const children: number[][] = nodes.map(() => []);
  nodes.forEach((n, i) => n.parent >= 0 && children[n.parent]!.push(i));
  const byId = new Map<string, number>();
  nodes.forEach((n, i) => n.id !== undefined && !byId.has(n.id) && byId.set(n.id, i));
  const weight = new Array<number>(nodes.length).fill(-1);
  const state = new Uint8Array(nodes.length);
  for (let root = 0; root < nodes.length; root++) {
    if (state[root]) continue;
    // Post-order without recursion: a chain of uses may be as long as the file.
    const stack = [root];
    while (stack.length) {
      const i = stack[stack.length - 1]!;
      const target = nodes[i]!.uses !== undefined ? byId.get(nodes[i]!.uses!) : undefined;
      const needs = target === undefined ? children[i]! : [...children[i]!, target];
      if (state[i] === 0) {
        state[i] = 1;
        for (const j of needs) {
          if (state[j] === 1) return Infinity;
          if (state[j] === 0) stack.push(j);
        }
        continue;
      }
      stack.pop();
      if (state[i] === 2) continue;
      let sum = 1;
      for (const j of needs) sum = Math.min(most + 1, sum + weight[j]!);
      weight[i] = sum;
      state[i] = 2;
    }
  }
  return nodes.length ? weight[0]! : 0;
}

/**
 * Reads SVG text strictly and writes the drawing out again: the only SVG text the web view is shown.
 * The result is ASCII, has no declaration, DOCTYPE, processing instruction, comment or CDATA, and holds
 * only the elements and attributes above.
 */
export function rewriteSvg(text: string): SvgReading {
  try {
    return { text: rewrite(text) };
  } catch (e) {
    if (e instanceof Refusal) return { refusal: e.message };
    throw e;
  }
}

function rewrite(source: string): string {
  const bad = NOT_XML_CHAR.exec(source);
  if (bad) {
    const line = source.slice(0, bad.index).split('\n').length;
    const code = bad[0].codePointAt(0)!;
    const what = code < 0x20 ? 'a control character' : 'a character';
    refuse(svgUnreadable(`it holds ${what} XML does not allow (U+${code.toString(16).toUpperCase().padStart(4, '0')}, line ${line})`));
  }
  const s = source.startsWith('\ufeff') ? source.slice(1) : source;
  let at = 0;
  DECLARATION.lastIndex = 0;
  const declaration = DECLARATION.exec(s);
  if (declaration) {
    const encoding = declaration[3];
    if (encoding !== undefined && !/^utf-?8$/i.test(encoding)) refuse(svgEncodingRefusal(encoding));
    at = DECLARATION.lastIndex;
  } else if (/^<\?xml[ \t\n?]/.test(s)) refuse(svgUnreadable('its XML declaration is not a plain one'));

  const out: string[] = [];
  const stack: Frame[] = [];
  let rootSeen = false;
  let rootDone = false;
  let rootStart = -1;
  let usesXlink = false;
  let rootNamespace: string | undefined;
  const nodes: Node[] = [];

  const name = (): string => {
    NAME.lastIndex = at;
    const m = NAME.exec(s);
    if (!m) refuse(svgUnreadable('a tag has no readable name'));
    at = NAME.lastIndex;
    return m![0];
  };
  const space = (): boolean => {
    SPACE.lastIndex = at;
    SPACE.exec(s);
    const moved = SPACE.lastIndex > at;
    at = SPACE.lastIndex;
    return moved;
  };
  const top = () => stack[stack.length - 1];
  /** Closes a kept start tag when its first content comes. */
  const content = () => {
    const t = top();
    if (t && t.kept && t.open) {
      out.push('>');
      t.open = false;
    }
  };
  const addText = (text: string) => {
    const t = top();
    if (!t) {
      if (/[^ \t\n\r]/.test(text)) refuse(rootSeen ? svgUnreadable('it holds text after the drawing') : NOT_SVG);
      return;
    }
    if (!t.kept) return;
    if (t.sheet) t.sheet.push(text);
  };

  while (at < s.length) {
    const lt = s.indexOf('<', at);
    if (lt !== at) {
      const end = lt < 0 ? s.length : lt;
      const raw = s.slice(at, end);
      if (raw.includes(']]>')) refuse(svgUnreadable('it holds ]]> outside a CDATA section'));
      addText(expand(raw));
      at = end;
      continue;
    }
    if (s.startsWith('<!--', at)) {
      const end = s.indexOf('-->', at + 4);
      if (end < 0) refuse(svgUnreadable('a comment is not closed'));
      if (s.slice(at + 4, end).includes('--') || s[end - 1] === '-') refuse(svgUnreadable('a comment holds --'));
      at = end + 3;
      continue;
    }
    if (s.startsWith('<![CDATA[', at)) {
      const end = s.indexOf(']]>', at + 9);
      if (end < 0) refuse(svgUnreadable('a CDATA section is not closed'));
      if (!stack.length) refuse(svgUnreadable('it holds a CDATA section outside the drawing'));
      addText(s.slice(at + 9, end));
      at = end + 3;
      continue;
    }
    if (s.startsWith('<!', at)) {
      if (/^<!\s*(DOCTYPE|ENTITY|ELEMENT|ATTLIST|NOTATION)/i.test(s.slice(at, at + 40))) refuse(SVG_DECLARATIONS);
      refuse(svgUnreadable('it holds markup that is not an element'));
    }
    if (s.startsWith('<?', at)) {
      const target = /^<\?([^\s?>]{0,40})/.exec(s.slice(at, at + 50))?.[1] ?? '';
      refuse(svgUnreadable(`it holds a processing instruction (<?${target}?>), which a drawing never needs`));
    }
    if (s.startsWith('</', at)) {
      at += 2;
      const qname = name();
      space();
      if (s[at] !== '>') refuse(svgUnreadable(`the end tag </${qname}> is not closed`));
      at++;
      const frame = stack.pop();
      if (!frame || frame.qname !== qname) refuse(svgUnreadable(frame ? `<${frame.qname}> is closed by </${qname}>` : `</${qname}> closes nothing`));
      closeFrame(frame!);
      if (!stack.length) rootDone = true;
      continue;
    }
    // A start tag.
    if (rootDone) refuse(svgUnreadable('it holds more than one drawing'));
    at++;
    const qname = name();
    const attributes: [string, string][] = [];
    const named = new Set<string>();
    for (;;) {
      const spaced = space();
      if (s.startsWith('/>', at) || s[at] === '>') break;
      if (at >= s.length) refuse(svgUnreadable(`the tag <${qname}> is not closed`));
      if (!spaced) refuse(svgUnreadable(`the attributes of <${qname}> are not separated`));
      const attribute = name();
      space();
      if (s[at] !== '=') refuse(svgUnreadable(`the attribute ${attribute} of <${qname}> has no value`));
      at++;
      space();
      const quote = s[at];
      if (quote !== '"' && quote !== "'") refuse(svgUnreadable(`the attribute ${attribute} of <${qname}> is not quoted`));
      const end = s.indexOf(quote!, at + 1);
      if (end < 0) refuse(svgUnreadable(`the attribute ${attribute} of <${qname}> is not closed`));
      const raw = s.slice(at + 1, end);
      if (raw.includes('<')) refuse(svgUnreadable(`the attribute ${attribute} of <${qname}> holds <`));
      at = end + 1;
      if (named.has(attribute)) refuse(svgUnreadable(`the attribute ${attribute} appears twice on <${qname}>`));
      named.add(attribute);
      // Line breaks and tabs in a value read as spaces; references are then replaced.
      attributes.push([attribute, expand(raw.replace(/[\t\n\r]/g, ' '))]);
    }
    const empty = s.startsWith('/>', at);
    at += empty ? 2 : 1;

    const parent = top();
    if (stack.length >= MOST_SVG_NESTING) refuse(svgUnreadable(`it nests its elements more than ${MOST_SVG_NESTING} deep`));
    // Shared with the parent unless the element declares namespaces of its own.
    let scope = parent?.scope ?? new Map<string, string>();
    for (const [n, v] of attributes) {
      if (n !== 'xmlns' && !n.startsWith('xmlns:')) continue;
      if (scope === parent?.scope) scope = new Map(scope);
      scope.set(n === 'xmlns' ? '' : n.slice(6), v);
    }
    const colon = qname.indexOf(':');
    const prefix = colon < 0 ? '' : qname.slice(0, colon);
    const local = colon < 0 ? qname : qname.slice(colon + 1);
    const namespace = scope.get(prefix);
    if (!parent) {
      rootSeen = true;
      rootNamespace = namespace;
      // A root svg without the namespace is taken as SVG, as the typesetter takes it.
      if (local !== 'svg' || (namespace !== undefined && namespace !== SVG_NS)) refuse(NOT_SVG);
    }
    const svgNamespace = namespace === SVG_NS || (namespace === undefined && rootNamespace === undefined && !prefix);
    const kept = (!parent || parent.kept) && svgNamespace && ELEMENTS.has(local) && !(parent?.sheet !== undefined);
    const frame: Frame = { qname, scope, kept, local, open: false, node: -1 };
    if (kept) {
      content();
      out.push(`<${local}`);
      if (!parent) {
        out.push(` xmlns="${SVG_NS}"`);
        rootStart = out.length;
      }
      frame.node = nodes.length;
      const node: Node = { parent: parent?.node ?? -1 };
      for (const [n, v] of attributes) {
        // An id counts for <use> even when the attribute itself is not written out.
        if (n === 'id') node.id = v;
        const written = keptAttribute(n, v, local, scope);
        if (!written) continue;
        if (local === 'use' && written[0].endsWith('href')) node.uses = v.trim().slice(1);
        if (written[0] === 'xlink:href') usesXlink = true;
        out.push(` ${written[0]}="${escaped(written[1], true)}"`);
      }
      frame.open = true;
      if (local === 'style') frame.sheet = [];
      nodes.push(node);
    }
    stack.push(frame);
    if (empty) {
      stack.pop();
      closeFrame(frame);
      if (!stack.length) rootDone = true;
    }
  }
  if (stack.length) refuse(svgUnreadable(`<${top()!.qname}> is not closed`));
  if (!rootSeen) refuse(NOT_SVG);
  const drawn = drawnElements(nodes, nodes.length + MOST_SVG_COPIES);
  if (drawn === Infinity) refuse(svgUnreadable('a <use> draws a part that holds itself'));
  if (drawn > nodes.length + MOST_SVG_COPIES) refuse(svgUnreadable(`its <use> elements draw more than ${MOST_SVG_COPIES} copies of its parts`));
  if (usesXlink) out.splice(rootStart, 0, ` xmlns:xlink="${XLINK_NS}"`);
  return out.join('');

  function closeFrame(frame: Frame) {
    if (!frame.kept) return;
    if (frame.sheet) {
      const sheet = cleanStyleSheet(frame.sheet.join(''));
      if (sheet) {
        out.push('>', escaped(sheet, false), `</${frame.local}>`);
        return;
      }
    }
    out.push(frame.open ? '/>' : `</${frame.local}>`);
  }
}

/** The name and value an attribute is written with, or undefined when it is left out. */
function keptAttribute(qname: string, value: string, element: string, scope: Map<string, string>): [string, string] | undefined {
  const colon = qname.indexOf(':');
  let name = qname;
  if (colon >= 0) {
    const prefix = qname.slice(0, colon);
    const local = qname.slice(colon + 1);
    const namespace = prefix === 'xml' ? XML_NS : scope.get(prefix);
    if (namespace === XML_NS && local === 'space' && (value === 'preserve' || value === 'default')) return ['xml:space', value];
    if (namespace !== XLINK_NS || local !== 'href') return undefined;
    name = 'xlink:href';
  } else if (!ATTRIBUTES.has(name)) return undefined;
  if (name === 'href' || name === 'xlink:href') {
    const target = value.trim();
    if (LOCAL_HREF.test(target)) return [name, target];
    return element === 'image' && PICTURE_DATA.test(target) ? [name, target.replace(/\s+/g, '')] : undefined;
  }
  if (name === 'style') {
    const style = cleanDeclarations(value);
    return style ? [name, style] : undefined;
  }
  return safeValue(value) ? [name, value] : undefined;
}

/** SVG bytes as the text the web view may be shown: read strictly and written again, or the reason not. */
export function cleanSvg(bytes: Uint8Array): SvgReading {
  const decoded = decodeSvg(bytes);
  return 'refusal' in decoded ? decoded : rewriteSvg(decoded.text);
}

/**
 * The text of SVG bytes as they came, for readers that are not the web view (the typesetter reads the
 * file itself), when the bytes can be shown at all; or the reason they are not taken in.
 */
export function readSvg(bytes: Uint8Array): SvgReading {
  const decoded = decodeSvg(bytes);
  if ('refusal' in decoded) return decoded;
  const clean = rewriteSvg(decoded.text);
  if ('refusal' in clean) return clean;
  return { text: decoded.text.startsWith('\ufeff') ? decoded.text.slice(1) : decoded.text };
}

/** The reason SVG bytes may not be taken in, or undefined when they may. */
export function svgBytesRefusal(bytes: Uint8Array): string | undefined {
  const reading = cleanSvg(bytes);
  return 'refusal' in reading ? reading.refusal : undefined;
}

/** The reason an SVG's text may not be taken in, or undefined when it may. */
export function svgRefusal(text: string): string | undefined {
  return /<!\s*(DOCTYPE|ENTITY)/i.test(text) ? SVG_DECLARATIONS : undefined;
}

/**
 * A raster picture never begins with markup; bytes that do are not shown under a raster type. Text in
 * UTF-8 or UTF-16 (a mark, or a zero byte beside the first <) is caught; a leading 00 00 00 3C is left
 * alone, as an AVIF file may begin so.
 */
function looksLikeMarkup(bytes: Uint8Array): boolean {
  if ((bytes[0] === 0xfe && bytes[1] === 0xff) || (bytes[0] === 0xff && bytes[1] === 0xfe)) return true;
  if (bytes[0] === 0 && bytes[1] === 0x3c) return true;
  let i = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
  while (i < bytes.length && i < 4096 && (bytes[i] === 0x20 || bytes[i] === 0x09 || bytes[i] === 0x0a || bytes[i] === 0x0d)) i++;
  return bytes[i] === 0x3c;
}

/**
 * The only way a picture's bytes become something the web view decodes: an SVG as the text this module
 * wrote, anything else as it is unless it is markup under another name. Undefined when it may not be shown.
 */
export function displayBlob(bytes: Uint8Array, mime: string): Blob | undefined {
  if (mime === 'image/svg+xml') {
    const clean = cleanSvg(bytes);
    return 'text' in clean ? new Blob([clean.text], { type: 'image/svg+xml' }) : undefined;
  }
  if (looksLikeMarkup(bytes)) return undefined;
  return new Blob([bytes as BlobPart], { type: mime });
}
