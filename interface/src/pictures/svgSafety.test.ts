import { describe, expect, it } from 'vitest';
import { SVG_DECLARATIONS, SVG_NOT_UTF8, readSvg, svgEncodingRefusal } from './svgSafety';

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
