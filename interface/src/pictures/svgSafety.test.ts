import { describe, expect, it } from 'vitest';
import { budget } from '../testBudget';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
// @ts-expect-error jsdom ships without types; its XML parser checks what this module writes.
import { JSDOM } from 'jsdom';
import { MOST_SVG_COPIES, MOST_SVG_NESTING, NOT_SVG, SVG_DECLARATIONS, SVG_NOT_UTF8, cleanSvg, displayBlob, readSvg, rewriteSvg, svgEncodingRefusal, svgUnreadable } from './svgSafety';

const LAUGHS = '<!DOCTYPE svg [<!ENTITY a "lol"><!ENTITY b "&a;&a;&a;&a;">]><svg xmlns="http://www.w3.org/2000/svg"><text>&b;</text></svg>';
const PLAIN = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><path d="M0 0L1 1"/></svg>';

const units = (text: string) => [...text].map((c) => c.charCodeAt(0));
const utf16le = (text: string) => new Uint8Array(units(text).flatMap((u) => [u & 0xff, u >> 8]));
const utf16be = (text: string) => new Uint8Array(units(text).flatMap((u) => [u >> 8, u & 0xff]));
const utf32le = (text: string) => new Uint8Array(units(text).flatMap((u) => [u & 0xff, u >> 8, 0, 0]));
const utf32be = (text: string) => new Uint8Array(units(text).flatMap((u) => [0, 0, u >> 8, u & 0xff]));
const utf8 = (text: string) => new TextEncoder().encode(text);
const withMark = (mark: number[], bytes: Uint8Array) => new Uint8Array([...mark, ...bytes]);

describe('SVG bytes are read as an XML parser reads them', () => {
  it.each([
    ['UTF-16LE without a mark', utf16le(LAUGHS), svgEncodingRefusal('UTF-16')],
    ['UTF-16BE without a mark', utf16be(LAUGHS), svgEncodingRefusal('UTF-16')],
    ['UTF-32LE without a mark', utf32le(LAUGHS), svgEncodingRefusal('UTF-32')],
    ['UTF-32BE without a mark', utf32be(LAUGHS), svgEncodingRefusal('UTF-32')],
    ['UTF-16LE with a mark', withMark([0xff, 0xfe], utf16le(PLAIN)), svgEncodingRefusal('UTF-16')],
    ['UTF-32LE with a mark', withMark([0xff, 0xfe, 0, 0], utf32le(PLAIN)), svgEncodingRefusal('UTF-32')],
    ['a declaration naming another charset', utf8(`<?xml version="1.0" encoding="UTF-7"?>${PLAIN}`), svgEncodingRefusal('UTF-7')],
    ['a single-quoted declaration naming Latin-1', utf8(`<?xml version='1.0' encoding='iso-8859-1'?>${PLAIN}`), svgEncodingRefusal('iso-8859-1')],
    ['bytes that are not UTF-8', new Uint8Array([...utf8('<svg><text>'), 0xe9, ...utf8('</text></svg>')]), SVG_NOT_UTF8],
    ['a DOCTYPE in UTF-8', utf8(LAUGHS), SVG_DECLARATIONS],
    ['a DOCTYPE after a UTF-8 mark and a UTF-8 declaration', withMark([0xef, 0xbb, 0xbf], utf8(`<?xml version="1.0" encoding="utf-8"?>${LAUGHS}`)), SVG_DECLARATIONS],
  ])('refuses %s', (_, bytes, refusal) => {
    expect(readSvg(bytes)).toEqual({ refusal });
  });

  it.each([
    ['plain UTF-8', utf8(PLAIN)],
    ['UTF-8 with a mark', withMark([0xef, 0xbb, 0xbf], utf8(PLAIN))],
    ['a UTF-8 declaration', utf8(`<?xml version="1.0" encoding="UTF8"?>${PLAIN}`)],
  ])('takes %s', (_, bytes) => {
    const reading = readSvg(bytes);
    expect('text' in reading && reading.text.endsWith(PLAIN)).toBe(true);
    expect('text' in reading && reading.text.startsWith('\ufeff')).toBe(false);
  });
});

const NS = 'xmlns="http://www.w3.org/2000/svg"';
/** What the page is handed for SVG bytes: the text of the blob it shows, or undefined when it shows nothing. */
const handed = async (bytes: Uint8Array) => {
  const blob = displayBlob(bytes, 'image/svg+xml');
  return blob && { type: blob.type, text: await blob.text() };
};
const ascii = (text: string) => new Uint8Array([...text].map((c) => c.charCodeAt(0)));
const drawing = (body: string) => `<svg ${NS} viewBox="0 0 10 10">${body}</svg>`;
const LOL = '<!DOCTYPE svg [<!ENTITY a "lollollollol"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;">]>';

describe('the web view is handed only SVG text written again from a strict reading', () => {
  it('refuses a DOCTYPE hidden by an encoding a processing instruction names', async () => {
    // In ISO-2022-JP, ESC ( B switches to ASCII: the web view's parser reads <!DOCTYPE and expands entities.
    const bytes = ascii(`<?xml-stylesheet encoding="ISO-2022-JP"?>\n<!\x1b(BDOCTYPE svg [<!ENTITY a "lol"><!ENTITY b "&a;&a;&a;&a;">]>\n${drawing('<text>&b;</text>')}`);
    const refusal = svgUnreadable('it holds a control character XML does not allow (U+001B, line 2)');
    expect(cleanSvg(bytes)).toEqual({ refusal });
    expect(readSvg(bytes)).toEqual({ refusal });
    expect(await handed(bytes)).toBeUndefined();
    // Without the escape the instruction itself is refused.
    expect(cleanSvg(ascii(`<?xml-stylesheet encoding="ISO-2022-JP"?>${drawing('')}`))).toEqual({
      refusal: svgUnreadable('it holds a processing instruction (<?xml-stylesheet?>), which a drawing never needs'),
    });
  });

  const PI = (target: string) => svgUnreadable(`it holds a processing instruction (<?${target}?>), which a drawing never needs`);
  const big = (n: number, open: string, close: string) => `${open.repeat(n)}${close.repeat(n)}`;
  const bom8 = [0xef, 0xbb, 0xbf];
  const u16le = (t: string) => [...t].flatMap((c) => [c.charCodeAt(0) & 0xff, c.charCodeAt(0) >> 8]);
  const u16be = (t: string) => [...t].flatMap((c) => [c.charCodeAt(0) >> 8, c.charCodeAt(0) & 0xff]);
  const u32le = (t: string) => [...t].flatMap((c) => [c.charCodeAt(0), 0, 0, 0]);
  const u32be = (t: string) => [...t].flatMap((c) => [0, 0, 0, c.charCodeAt(0)]);
  const laughs = `${LOL}${drawing('<text>&c;</text>')}`;
  const raw = (...parts: (string | number[])[]) => new Uint8Array(parts.flatMap((p) => (typeof p === 'string' ? [...new TextEncoder().encode(p)] : p)));

  // Each trick with the exact text the page is handed: the drawing written again, or a refusal (nothing).
  const tricks: [string, Uint8Array, { text: string } | { refusal: string }][] = [
    ['UTF-7 escapes before the drawing', raw(`+ADw-!DOCTYPE svg+AD4-${drawing('')}`), { refusal: NOT_SVG }],
    ['UTF-7 escapes in a value', raw(drawing('<path id="+ADw-script+AD4-" d="M0 0"/>')), { text: `<svg ${NS} viewBox="0 0 10 10"><path id="+ADw-script+AD4-" d="M0 0"/></svg>` }],
    // Text is left out whole: the typesetter draws none, and the web view lays out a long run of it slowly.
    ['text, a run of marks in it and a long line', raw(drawing(`<text y="5">a${'\u0301'.repeat(3000)}</text><text>${'word '.repeat(20000)}<tspan>b</tspan></text><path d="M0 0"/>`)), { text: `<svg ${NS} viewBox="0 0 10 10"><path d="M0 0"/></svg>` }],
    ['a declaration naming UTF-7', raw(`<?xml version="1.0" encoding="UTF-7"?>${drawing('')}`), { refusal: svgEncodingRefusal('UTF-7') }],
    ['a declaration naming ISO-2022-JP', raw(`<?xml version="1.0" encoding="ISO-2022-JP"?>${drawing('')}`), { refusal: svgEncodingRefusal('ISO-2022-JP') }],
    ['UTF-16LE with a mark', raw([0xff, 0xfe], u16le(laughs)), { refusal: svgEncodingRefusal('UTF-16') }],
    ['UTF-16BE with a mark', raw([0xfe, 0xff], u16be(laughs)), { refusal: svgEncodingRefusal('UTF-16') }],
    ['UTF-16LE without a mark', raw(u16le(laughs)), { refusal: svgEncodingRefusal('UTF-16') }],
    ['UTF-16BE without a mark', raw(u16be(laughs)), { refusal: svgEncodingRefusal('UTF-16') }],
    ['UTF-32LE with a mark', raw([0xff, 0xfe, 0, 0], u32le(laughs)), { refusal: svgEncodingRefusal('UTF-32') }],
    ['UTF-32BE with a mark', raw([0, 0, 0xfe, 0xff], u32be(laughs)), { refusal: svgEncodingRefusal('UTF-32') }],
    ['UTF-32LE without a mark', raw(u32le(laughs)), { refusal: svgEncodingRefusal('UTF-32') }],
    ['UTF-32BE without a mark', raw(u32be(laughs)), { refusal: svgEncodingRefusal('UTF-32') }],
    ['UTF-16 text after a UTF-8 mark', raw(bom8, u16le(laughs)), { refusal: svgUnreadable('it holds a control character XML does not allow (U+0000, line 1)') }],
    ['a DOCTYPE first', raw(laughs), { refusal: SVG_DECLARATIONS }],
    ['a DOCTYPE after whitespace', raw(`\n \t${laughs}`), { refusal: SVG_DECLARATIONS }],
    ['a DOCTYPE after a comment', raw(`<!-- made by hand -->${laughs}`), { refusal: SVG_DECLARATIONS }],
    ['a DOCTYPE after the declaration and a mark', raw(bom8, `<?xml version="1.0" encoding="utf-8"?>${laughs}`), { refusal: SVG_DECLARATIONS }],
    ['a DOCTYPE after a processing instruction', raw(`<?xml-stylesheet href="a.css"?>${laughs}`), { refusal: PI('xml-stylesheet') }],
    ['a lower-case doctype with spaces', raw(`<! doctype svg>${drawing('')}`), { refusal: SVG_DECLARATIONS }],
    ['a DOCTYPE inside the drawing', raw(drawing(LOL)), { refusal: SVG_DECLARATIONS }],
    ['an entity declared inside the drawing', raw(drawing('<!ENTITY a "x">')), { refusal: SVG_DECLARATIONS }],
    ['an undeclared entity in text', raw(drawing('<text>&lol;</text>')), { refusal: SVG_DECLARATIONS }],
    ['an entity in an attribute', raw(drawing('<path fill="&a;" d="M0 0"/>')), { refusal: SVG_DECLARATIONS }],
    ['an entity spelled by character references', raw(drawing('<path fill="&#38;a;" d="M0 0"/>')), { text: `<svg ${NS} viewBox="0 0 10 10"><path fill="&amp;a;" d="M0 0"/></svg>` }],
    ['a character reference to ESC', raw(drawing('<text>&#x1b;</text>')), { refusal: svgUnreadable('it refers to a character XML does not allow (&#x1b;)') }],
    ['a character reference to NUL in an attribute', raw(drawing('<path id="&#0;"/>')), { refusal: svgUnreadable('it refers to a character XML does not allow (&#0;)') }],
    ['a bare ampersand', raw(drawing('<text>AT&T</text>')), { refusal: svgUnreadable('it holds an & that begins no reference') }],
    ['an external entity', raw(`<!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/passwd">]>${drawing('<text>&x;</text>')}`), { refusal: SVG_DECLARATIONS }],
    ['a parameter entity', raw(`<!DOCTYPE svg [<!ENTITY % x SYSTEM "http://example.com/x.dtd"> %x;]>${drawing('')}`), { refusal: SVG_DECLARATIONS }],
    ['an XInclude', raw(drawing('<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="file:///etc/passwd" parse="text"/><path d="M0 0"/>')), { text: `<svg ${NS} viewBox="0 0 10 10"><path d="M0 0"/></svg>` }],
    ['a stylesheet instruction inside the drawing', raw(drawing('<?xml-stylesheet href="x.xsl"?>')), { refusal: PI('xml-stylesheet') }],
    ['a second declaration', raw(`${drawing('<?xml version="1.0"?>')}`), { refusal: PI('xml') }],
    ['CDATA holding markup in a style', raw(drawing('<style><![CDATA[<script>alert(1)</script>&b; .a{fill:red}]]></style>')), { text: `<svg ${NS} viewBox="0 0 10 10"><style>.a{fill:red}</style></svg>` }],
    ['CDATA holding markup in a group', raw(drawing('<g><![CDATA[<script>alert(1)</script>]]></g>')), { text: `<svg ${NS} viewBox="0 0 10 10"><g/></svg>` }],
    ['CDATA before the drawing', raw(`<![CDATA[x]]>${drawing('')}`), { refusal: svgUnreadable('it holds a CDATA section outside the drawing') }],
    ['a script', raw(drawing('<script>alert(1)</script><script href="http://x/a.js"/><path d="M0 0"/>')), { text: `<svg ${NS} viewBox="0 0 10 10"><path d="M0 0"/></svg>` }],
    ['event handlers', raw(`<svg ${NS} onload="alert(1)"><path d="M0 0" onclick="x()" ONMOUSEOVER="y()"/><animate onbegin="z()" attributeName="d"/><set attributeName="onload" to="alert(2)"/></svg>`), { text: `<svg ${NS}><path d="M0 0"/></svg>` }],
    ['a foreign object holding a page', raw(drawing('<foreignObject width="10" height="10"><html xmlns="http://www.w3.org/1999/xhtml"><iframe src="http://x/"/></html></foreignObject>')), { text: `<svg ${NS} viewBox="0 0 10 10"/>` }],
    ['external hrefs', raw(`<svg ${NS} xmlns:xlink="http://www.w3.org/1999/xlink"><use href="http://x/a.svg#p"/><use xlink:href="other.svg#p"/><image href="data:image/svg+xml,&lt;svg/&gt;"/><a href="javascript:alert(1)"><path d="M0 0"/></a></svg>`), { text: `<svg ${NS}><use/><use/><image/><a><path d="M0 0"/></a></svg>` }],
    ['local hrefs and an embedded bitmap', raw(`<svg ${NS} xmlns:xlink="http://www.w3.org/1999/xlink"><defs><path id="p" d="M0 0"/></defs><use xlink:href="#p"/><use href="#p"/><image href="data:image/png;base64,iVBO\nRw0K"/></svg>`), { text: `<svg ${NS} xmlns:xlink="http://www.w3.org/1999/xlink"><defs><path id="p" d="M0 0"/></defs><use xlink:href="#p"/><use href="#p"/><image href="data:image/png;base64,iVBORw0K"/></svg>` }],
    ['styles reaching outside', raw(drawing('<path style="fill:url(http://x/a#g);stroke:red;filter:url(#f);fill-opacity:0.5;behavior:url(x.htc);stroke-width:u\\72l(x)" fill="url(\'#g\')" stroke="url(http://x/#g)" d="M0 0"/>')), { text: `<svg ${NS} viewBox="0 0 10 10"><path style="stroke:red;fill-opacity:0.5" fill="url('#g')" d="M0 0"/></svg>` }],
    ['a style sheet with imports and at-rules', raw(drawing('<style><![CDATA[@import url(http://x/a.css); .a{fill:#123;background:url(http://x/)} @font-face{src:url(http://x/f.woff)} @media print{.b{fill:red}} .c > .d{stroke:url(#g)}]]></style>')), { text: `<svg ${NS} viewBox="0 0 10 10"><style>.a{fill:#123}.c &gt; .d{stroke:url(#g)}</style></svg>` }],
    ['editor metadata', raw(`<svg ${NS} xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape" xmlns:sodipodi="http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd" inkscape:version="1.3" width="10mm"><sodipodi:namedview id="n"><inkscape:page/></sodipodi:namedview><metadata><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"/></metadata><title>x</title><g inkscape:label="Layer 1" inkscape:groupmode="layer"><path d="M0 0"/></g></svg>`), { text: `<svg ${NS} width="10mm"><g><path d="M0 0"/></g></svg>` }],
    ['a prefixed SVG namespace', raw('<s:svg xmlns:s="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><s:path d="M0 0"/></s:svg>'), { text: `<svg ${NS} viewBox="0 0 1 1"><path d="M0 0"/></svg>` }],
    ['text outside the SVG namespace', raw('<svg><path d="M0 0"/></svg>'), { text: `<svg ${NS}><path d="M0 0"/></svg>` }],
    ['another kind of document', raw('<html xmlns="http://www.w3.org/1999/xhtml"><svg/></html>'), { refusal: NOT_SVG }],
    ['two drawings', raw(`${drawing('')}${drawing('')}`), { refusal: svgUnreadable('it holds more than one drawing') }],
    ['an unclosed element', raw(`<svg ${NS}><g><path d="M0 0"/></svg>`), { refusal: svgUnreadable('<g> is closed by </svg>') }],
    ['a repeated attribute', raw(`<svg ${NS}><path d="M0 0" d="M1 1"/></svg>`), { refusal: svgUnreadable('the attribute d appears twice on <path>') }],
    ['an unquoted attribute', raw(`<svg ${NS}><path d=M0/></svg>`), { refusal: svgUnreadable('the attribute d of <path> is not quoted') }],
    ['a huge nesting', raw(`<svg ${NS}>${big(200000, '<g>', '</g>')}</svg>`), { refusal: svgUnreadable(`it nests its elements more than ${MOST_SVG_NESTING} deep`) }],
    ['uses of groups that use groups', raw(`<svg ${NS}><defs><path id="u0" d="M0 0"/>${Array.from({ length: 9 }, (_, i) => `<g id="u${i + 1}">${`<use href="#u${i}"/>`.repeat(10)}</g>`).join('')}</defs><use href="#u9"/></svg>`), { refusal: svgUnreadable(`its <use> elements draw more than ${MOST_SVG_COPIES} copies of its parts`) }],
    ['a use inside what it draws', raw(`<svg ${NS}><g id="a"><g><use href="#a"/></g></g></svg>`), { refusal: svgUnreadable('a <use> draws a part that holds itself') }],
    ['two uses drawing each other', raw(`<svg ${NS}><use id="a" href="#b"/><use id="b" href="#a"/></svg>`), { refusal: svgUnreadable('a <use> draws a part that holds itself') }],
    ['a NUL', raw(drawing('<text>a\0b</text>')), { refusal: svgUnreadable('it holds a control character XML does not allow (U+0000, line 1)') }],
    ['an ESC on a later line', raw(`${drawing('\n\n<text>\x1b$B</text>')}`), { refusal: svgUnreadable('it holds a control character XML does not allow (U+001B, line 3)') }],
    ['a vertical tab', raw(drawing('<text>\v</text>')), { refusal: svgUnreadable('it holds a control character XML does not allow (U+000B, line 1)') }],
    ['U+FFFE', raw(drawing('<text>\ufffe</text>')), { refusal: svgUnreadable('it holds a character XML does not allow (U+FFFE, line 1)') }],
    ['an overlong <', raw('<svg>', [0xc0, 0xbc], '!DOCTYPE x></svg>'), { refusal: SVG_NOT_UTF8 }],
    ['an overlong three-byte <', raw('<svg>', [0xe0, 0x80, 0xbc], '</svg>'), { refusal: SVG_NOT_UTF8 }],
    ['an encoded surrogate', raw('<svg><text>', [0xed, 0xa0, 0x80], '</text></svg>'), { refusal: SVG_NOT_UTF8 }],
    ['Latin-1 bytes', raw('<svg><text>', [0xe9], '</text></svg>'), { refusal: SVG_NOT_UTF8 }],
    ['letters beyond ASCII and line ends', raw(`<svg ${NS}>\r\n<path id="caf\u00e9\u{1f600}" d="M1\r\n2"/></svg>`), { text: `<svg ${NS}><path id="caf&#xe9;&#x1f600;" d="M1 2"/></svg>` }],
    ['quotes and markup in values', raw(`<svg ${NS}><g font-family='"Old Style" &amp; Co' id="a&lt;b"><path d="M0 0"/></g></svg>`), { text: `<svg ${NS}><g font-family="&quot;Old Style&quot; &amp; Co"><path d="M0 0"/></g></svg>` }],
  ];

  it.each(tricks)('%s', async (_, bytes, expected) => {
    expect(cleanSvg(bytes)).toEqual(expected);
    expect(await handed(bytes)).toEqual('text' in expected ? { type: 'image/svg+xml', text: expected.text } : undefined);
  });

  it('takes nesting up to the limit', () => {
    const deep = `<svg ${NS}>${big(MOST_SVG_NESTING - 1, '<g>', '</g>')}</svg>`;
    expect(cleanSvg(raw(deep))).toEqual({ text: `<svg ${NS}>${'<g>'.repeat(MOST_SVG_NESTING - 2)}<g/>${'</g>'.repeat(MOST_SVG_NESTING - 2)}</svg>` });
  });

  it('refuses a lone surrogate in text given as a string, and keeps a pair', () => {
    expect(rewriteSvg(`<svg ${NS}><text>a\ud800b</text></svg>`)).toEqual({ refusal: svgUnreadable('it holds a character XML does not allow (U+D800, line 1)') });
    expect(rewriteSvg(`<svg ${NS}>\n<text>\udc00</text></svg>`)).toEqual({ refusal: svgUnreadable('it holds a character XML does not allow (U+DC00, line 2)') });
    expect(rewriteSvg(`<svg ${NS}><g id="\u{1f600}"/></svg>`)).toEqual({ text: `<svg ${NS}><g id="&#x1f600;"/></svg>` });
  });

  it('reads a value of one long run of letters, or of many urls, in one pass', () => {
    // Read by a pattern that tried every start in the run, each of these took minutes and held the page.
    const run = 'a'.repeat(400_000);
    for (const value of [`(${run}`, `${run}(`, `url(#a) `.repeat(50_000), `translate(1) ${run}`]) {
      const reading = cleanSvg(raw(`<svg ${NS}><rect width="1" height="1" fill="${value}"/><style>.a{fill:${value}}</style></svg>`));
      expect('text' in reading).toBe(true);
    }
    const many = Array.from({ length: 80_000 }, (_, i) => `a${i}="1"`).join(' ');
    expect('text' in cleanSvg(raw(`<svg ${NS}><path ${many} d="M0 0"/></svg>`))).toBe(true);
  }, budget(120_000));

  it('counts what <use> draws, not what the file holds', () => {
    const symbol = `<symbol id="s"><path d="M0 0"/><path d="M1 1"/></symbol>`;
    // Each use draws itself and the symbol's three elements.
    const allowed = Math.floor(MOST_SVG_COPIES / 3);
    const uses = (n: number) => raw(`<svg ${NS}>${symbol}${'<use href="#s"/>'.repeat(n)}</svg>`);
    expect('text' in cleanSvg(uses(allowed))).toBe(true);
    expect(cleanSvg(uses(allowed + 1))).toEqual({ refusal: svgUnreadable(`its <use> elements draw more than ${MOST_SVG_COPIES} copies of its parts`) });
    // A file of many plain elements draws each once.
    expect('text' in cleanSvg(raw(`<svg ${NS}>${'<path d="M0 0"/>'.repeat(MOST_SVG_COPIES + 1)}</svg>`))).toBe(true);
    // A use of what was left out draws nothing.
    expect('text' in cleanSvg(raw(`<svg ${NS}><script id="s"/>${'<use href="#s"/>'.repeat(1000)}</svg>`))).toBe(true);
    // Four drawings of 200,000 elements: seconds alone, far longer beside the rest of the suite.
  }, budget(120_000));

  it('never hands a raster type bytes that are markup', async () => {
    for (const bytes of [raw(laughs), raw(bom8, laughs), raw([0xff, 0xfe], u16le(laughs)), raw(' \n', drawing(''))]) {
      expect(displayBlob(bytes, 'image/png')).toBeUndefined();
      expect(displayBlob(bytes, 'application/octet-stream')).toBeUndefined();
    }
    expect(displayBlob(raw(u16be(laughs)), 'image/gif')).toBeUndefined();
    // Pictures are handed over as they are, an AVIF whose first box is 60 bytes long among them.
    for (const [picture, type] of [
      [raw([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), 'image/png'],
      [raw([0, 0, 0, 0x3c], 'ftypavif'), 'image/avif'],
      [raw([0xff, 0xd8, 0xff, 0xe0]), 'image/jpeg'],
    ] as const) {
      const blob = displayBlob(picture, type)!;
      expect(blob.type).toBe(type);
      expect(new Uint8Array(await blob.arrayBuffer())).toEqual(picture);
    }
  });

  // A seeded sweep: tricks dropped at random places into a drawing. Whatever the reader takes comes out
  // as plain ASCII markup with no declaration of any kind, no element outside the drawing's own and no
  // reference but the five escapes and character references, and reads back to itself.
  it('whatever is taken comes out plain, and reads back to itself', () => {
    const inside = [
      '<!DOCTYPE svg>', '<!ENTITY a "b">', '<?xml version="1.0"?>', '<?xml-stylesheet encoding="ISO-2022-JP"?>', '+ADw-', '&a;', '&#38;', '&#x3c;',
      '&amp;', '<![CDATA[<x>&a;]]>', '<!-- c -->', '<script>x</script>', '<foreignObject><p/></foreignObject>', '<use href="#p"/>', '<use href="http://x/"/>',
      '<text>t</text>', '\x1b', '\0', '\u00e9', '<g>', '</g>', '<path d="M0 0"/>', '"', "'", '>', '<', ']]>', '\ufeff', '<style>.a{fill:red;stroke:url(http://x)}</style>',
    ];
    const attributes = [
      ' onload="x"', ' href="http://x/"', ' style="fill:url(http://x);stroke:red"', ' fill="url(#g)"', ' xml:space="preserve"', ' x="&a;"', " y='&#x22;'",
      ' class="&#x3c;script"', ' transform="scale(2) expression(x)"', ' onload="y"',
    ];
    const base = `<svg ${NS} viewBox="0 0 10 10"><g id="p"><path d="M0 0L1 1"/><text x="1">word</text></g></svg>`;
    let seed = 55;
    const next = (n: number) => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0), (seed >>> 8) % n);
    const parser: typeof DOMParser = new JSDOM('').window.DOMParser;
    let taken = 0;
    for (let round = 0; round < 2000; round++) {
      let text = base;
      for (let k = 1 + next(3); k > 0; k--) {
        // Mostly where a piece of its kind belongs (content after a tag, attributes before a tag's end), sometimes anywhere.
        const content = [...text.matchAll(/>(?!$)/g)].map((m) => m.index! + 1);
        const ends = [...text.matchAll(/<\w[^<>]*?(\/?>)/g)].map((m) => m.index! + m[0].length - m[1]!.length);
        const kind = next(8);
        const [where, from] = kind === 0 ? [next(text.length + 1), [...inside, ...attributes]] : kind < 4 ? [ends[next(ends.length)]!, attributes] : [content[next(content.length)]!, inside];
        text = text.slice(0, where) + from[next(from.length)] + text.slice(where);
      }
      const reading = cleanSvg(new TextEncoder().encode(text));
      if ('refusal' in reading) continue;
      taken++;
      const out = reading.text;
      expect(out, text).toMatch(/^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"[ >/]/);
      expect(out, text).not.toMatch(/[^\x20-\x7e\n]|<[!?]|&(?!(amp|lt|gt|quot|#x[0-9a-f]+);)/);
      const tags = out.replace(/>[^<]*</g, '><');
      expect(tags, text).not.toMatch(/\son\w*=|script|foreignObject|http:\/\/x/i);
      for (const m of out.matchAll(/<\/?([\w:-]+)/g)) expect(['svg', 'g', 'path', 'text', 'use', 'style']).toContain(m[1]);
      expect(cleanSvg(new TextEncoder().encode(out)), text).toEqual({ text: out });
      // A full XML parser reads it as an SVG document without complaint.
      const parsed = new parser().parseFromString(out, 'image/svg+xml');
      expect(parsed.getElementsByTagName('parsererror').length, out).toBe(0);
      expect(parsed.documentElement.namespaceURI).toBe('http://www.w3.org/2000/svg');
    }
    expect(taken).toBeGreaterThan(600);
  });

  it('writes the print ornaments and the interface\'s own drawings as they are, less comments and blank runs', () => {
    const root = join(__dirname, '../../..');
    const files = [
      ...readdirSync(join(root, 'resources/print/ornaments')).map((f) => join(root, 'resources/print/ornaments', f)),
      ...readdirSync(join(root, 'interface/public')).filter((f) => f.endsWith('.svg')).map((f) => join(root, 'interface/public', f)),
    ];
    expect(files.length).toBeGreaterThan(20);
    for (const file of files) {
      const source = readFileSync(file, 'utf8');
      const plain = source.replace(/<!--[\s\S]*?-->/g, '').replace(/>\s+</g, '><').replace(/\s+\/>/g, '/>').trim();
      expect(cleanSvg(new Uint8Array(readFileSync(file))), file).toEqual({ text: plain });
    }
  });
});
