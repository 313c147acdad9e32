import { describe, expect, it } from 'vitest';
import { SVG_DECLARATIONS, svgEncodingRefusal, svgUnreadable } from '../pictures/svgSafety';
import { BITMAP_SVG, checkOrnamentFile, checkOrnamentSvg } from './svgCheck';

const svg = (body: string, box = 'viewBox="0 0 200 50"') => `<svg xmlns="http://www.w3.org/2000/svg" ${box}>${body}</svg>`;

describe('checkOrnamentSvg reads a drawing as the typesetter does', () => {
  it.each([
    ['a filled path', svg('<path d="M10,10L20,20C30 30 40 40 50 50Z"/>'), 4],
    ['relative commands', svg('<path fill="#000" d="m 10 10 20 0 z l 0 5"/>'), 4],
    ['a circle and a rectangle', svg('<circle cx="10" cy="10" r="5"/><rect x="0" y="0" width="10" height="4"/>'), 11],
    ['a group with translate, scale and rotate', svg('<g transform="translate(10,20) scale(2) rotate(45)"><path d="M0 0L1 1Z"/></g>'), 3],
    ['a plain group inside a plain group', svg('<g id="layer"><g><path d="M0 0L1 1"/></g></g>'), 2],
  ])('accepts %s', (_, text, segments) => {
    expect(checkOrnamentSvg(text)).toEqual({ ok: true, reading: { segments, viewWidth: 200, viewHeight: 50 } });
  });

  it.each([
    ['text that is not SVG', 'hello', 'That file is not an SVG drawing.'],
    ['a DOCTYPE with entities', `<!DOCTYPE svg [<!ENTITY a "aaaa">]>${svg('<path d="M0 0L1 1"/>')}`, SVG_DECLARATIONS],
    ['a bitmap wrapped in SVG', svg('<image href="data:image/png;base64,AAAA" width="200" height="50"/>'), BITMAP_SVG],
    ['no viewBox', svg('<path d="M0 0L1 1"/>', 'width="200" height="50"'), /no viewBox of four numbers/],
    ['a viewBox written with commas', svg('<path d="M0 0L1 1"/>', 'viewBox="0,0,200,50"'), /no viewBox/],
    ['a zero-width viewBox', svg('<path d="M0 0L1 1"/>', 'viewBox="0 0 0 50"'), /no viewBox/],
    ['single-quoted path data', svg("<path d='M0 0L1 1'/><rect width=\"1\" height=\"1\"/>"), /single quotes/],
    ['arcs and horizontal lines', svg('<path d="M0 0H10A5 5 0 0 1 20 20Z"/>'), /commands the typesetter does not read \(A and H\)/],
    ['numbers in exponent form', svg('<path d="M1e2 0L1 1"/>'), /numbers in exponent form/],
    ['an ellipse beside a path', svg('<path d="M0 0L1 1"/><ellipse cx="5" cy="5" rx="2" ry="1"/>'), /<ellipse>, which the typesetter does not draw/],
    ['a clip path', svg('<clipPath id="c"><rect width="5" height="5"/></clipPath><path d="M0 0L1 1"/>'), /<clipPath>/],
    ['a transform on a shape', svg('<path transform="translate(5 5)" d="M0 0L1 1"/>'), /carries its own transform/],
    ['a matrix transform', svg('<g transform="matrix(1 0 0 1 5 5)"><path d="M0 0L1 1"/></g>'), /matrix\(\)/],
    ['a transform list joined by a comma', svg('<g transform="translate(10,20),scale(2)"><path d="M0 0L1 1"/></g>'), /joined by commas/],
    ['a transformed group inside a group', svg('<g transform="scale(2)"><g><path d="M0 0L1 1"/></g><path d="M0 0L2 2"/></g>'), /inside groups/],
    ['an id before the path data', svg('<path id="leaf" d="M0 0L1 1"/>'), /before its d attribute/],
    ['a rectangle measured in pixels', svg('<rect x="0" y="0" width="10px" height="4px"/>'), /no path, circle or rectangle/],
  ])('refuses %s', (_, text, reason) => {
    const verdict = checkOrnamentSvg(text);
    expect(verdict.ok).toBe(false);
    if (!verdict.ok) expect(verdict.reason).toMatch(reason);
  });
});

describe('checkOrnamentFile takes only what the typesetter would draw', () => {
  const bytes = (text: string) => new TextEncoder().encode(text);
  const many = (n: number, item: string) => item.repeat(n);
  it.each([
    ['more bytes than a drawing may hold', `${svg('<path d="M0 0L1 1"/>')}${' '.repeat(8 * 1024 * 1024)}`, /larger than 8 MB/],
    ['more than 10000 paths', svg(many(10001, '<path d="M0 0L1 1"/>')), /more than 10000 paths/],
    ['groups nested 33 deep', svg(`${many(33, '<g>')}<path d="M0 0L1 1"/>${many(33, '</g>')}`), /nests its groups more than 32 deep/],
    ['more than 100000 path commands', svg(`<path d="M0 0${many(100000, 'L1 1')}"/>`), /more than 100000 path commands/],
  ])('refuses %s', (_, text, reason) => {
    const verdict = checkOrnamentFile(bytes(text));
    expect(verdict.ok).toBe(false);
    if (!verdict.ok) expect(verdict.reason).toMatch(reason);
  });

  it('refuses a DOCTYPE written in UTF-16 without a mark', () => {
    const wide = new Uint8Array([...`<!DOCTYPE svg>${svg('<path d="M0 0L1 1"/>')}`].flatMap((c) => [c.charCodeAt(0), 0]));
    expect(checkOrnamentFile(wide)).toEqual({ ok: false, reason: svgEncodingRefusal('UTF-16') });
  });

  it.each([
    ['a DOCTYPE hidden by ISO-2022-JP, named by a processing instruction', '<?xml-stylesheet encoding="ISO-2022-JP"?><!\x1b(BDOCTYPE svg [<!ENTITY a "lol">]>', svgUnreadable('it holds a control character XML does not allow (U+001B, line 1)')],
    ['a processing instruction', '<?xml-stylesheet href="a.css"?>', svgUnreadable('it holds a processing instruction (<?xml-stylesheet?>), which a drawing never needs')],
    ['an unclosed group', '<g>', svgUnreadable('<g> is closed by </svg>')],
  ])('refuses what the strict reader refuses: %s', (_, before, reason) => {
    const text = before.startsWith('<g') ? svg(`${before}<path d="M0 0L1 1"/>`) : `${before}${svg('<path d="M0 0L1 1"/>')}`;
    expect(checkOrnamentFile(bytes(text))).toEqual({ ok: false, reason });
  });

  it('takes a drawing at the limits', () => {
    const verdict = checkOrnamentFile(bytes(svg(`${many(32, '<g>')}${many(10000, '<path d="M0 0L1 1"/>')}${many(32, '</g>')}`)));
    expect(verdict).toEqual({ ok: true, reading: { segments: 20000, viewWidth: 200, viewHeight: 50 } });
  });
});
