// The project's three style records. Their full shapes and defaults belong to the ebook look, the
// book content and the print style; until those land, stored values pass through with defaults
// laid underneath.

export type BookStyle = Record<string, unknown>;
export type PrintStyle = Record<string, unknown>;

export { defaultBookContent, normaliseBookContent, type BookContent } from '../compile/settings';

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

export const defaultBookStyle = (): BookStyle => ({});
export const defaultPrintStyle = (): PrintStyle => ({});

export function normaliseBookStyle(value: unknown): BookStyle {
  return { ...defaultBookStyle(), ...(isRecord(value) ? value : {}) };
}

export function normalisePrintStyle(value: unknown, _bookStyle: unknown): PrintStyle {
  return { ...defaultPrintStyle(), ...(isRecord(value) ? value : {}) };
}
