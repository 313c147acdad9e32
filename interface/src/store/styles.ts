// The project's three style records, each owned by its feature: the ebook look, the book content and the
// print style. The store reaches them through here.

export type { BookStyle } from '../ebook/style';
export { defaultBookStyle, normaliseBookStyle } from '../ebook/style';
export type { PrintStyle } from '../print/style';
export { defaultPrintStyle, normalisePrintStyle } from '../print/style';
export { defaultBookContent, normaliseBookContent, type BookContent } from '../compile/settings';
