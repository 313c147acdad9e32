// Checks for values read back from storage, a file or the page, before they are trusted as records.

/** A plain object (not null, not a list), whose fields can be read one by one. */
export const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
