// SVG that declares a DOCTYPE or entities is never taken in: the web view expands entities when it
// shows the picture, and a few hundred bytes of nested ones (billion laughs) stop the page for good.
// A drawing needs neither, and the typesetter's own reader never reads them.

export const SVG_DECLARATIONS =
  'That SVG declares a DOCTYPE or entities, which a drawing never needs and which can stop the program answering. Export it again as plain SVG without them.';

/** The text of SVG bytes, in the encoding its byte-order mark names (UTF-8 without one). */
export function svgText(bytes: Uint8Array): string {
  const encoding = bytes[0] === 0xff && bytes[1] === 0xfe ? 'utf-16le' : bytes[0] === 0xfe && bytes[1] === 0xff ? 'utf-16be' : 'utf-8';
  return new TextDecoder(encoding).decode(bytes);
}

/** The reason an SVG's text may not be taken in, or undefined when it may. */
export function svgRefusal(text: string): string | undefined {
  return /<!\s*(DOCTYPE|ENTITY)/i.test(text) ? SVG_DECLARATIONS : undefined;
}
