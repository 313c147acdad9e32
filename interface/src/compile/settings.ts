// What goes into a compile: the Compile view's own settings (kept on this machine) and the book
// content shared by the ebook and the printed book (kept with the project).
import { isRecord } from '../db/values';

export type CompileFormat = 'markdown' | 'docx';
export type CompileTarget = 'manuscript' | 'ebook' | 'print';

export interface CompileSettings {
  /** Only the Compile view reads it. */
  format: CompileFormat;
  /** Decides which matter pages take part. */
  target: CompileTarget;
  excludedChapterIds: string[];
  /** Scenes whose status is listed are left out. */
  skipStatuses: string[];
  titlePage: boolean;
  /** Each scene contributes its synopsis instead of its text. */
  useSynopses: boolean;
  chapterHeading: string;
  chapterSubheading: string;
  sceneSeparator: string;
  partHeading: string;
  /** Keys of other versions are kept as stored. */
  [key: string]: unknown;
}

export const defaultCompileSettings = (): CompileSettings => ({
  format: 'markdown',
  target: 'manuscript',
  excludedChapterIds: [],
  skipStatuses: [],
  titlePage: true,
  useSynopses: false,
  chapterHeading: 'Chapter {n}',
  chapterSubheading: '{title}',
  sceneSeparator: '#',
  partHeading: '{title}',
});

export interface CompilePreset {
  id: 'manuscript' | 'beta' | 'synopsis';
  label: string;
  hint: string;
  /** Merged into the current settings; chapter and status choices and the target stay. */
  settings: Pick<
    CompileSettings,
    'format' | 'titlePage' | 'useSynopses' | 'chapterHeading' | 'chapterSubheading' | 'sceneSeparator' | 'partHeading'
  >;
}

export const compilePresets: CompilePreset[] = [
  {
    id: 'manuscript',
    label: 'Standard manuscript',
    hint: 'Word, double spaced, running head. What agents ask for.',
    settings: { format: 'docx', titlePage: true, useSynopses: false, chapterHeading: 'Chapter {n}', chapterSubheading: '{title}', sceneSeparator: '#', partHeading: '{title}' },
  },
  {
    id: 'beta',
    label: 'Beta reader',
    hint: 'Word, with visible scene breaks.',
    settings: { format: 'docx', titlePage: true, useSynopses: false, chapterHeading: 'Chapter {n}', chapterSubheading: '{title}', sceneSeparator: '* * *', partHeading: '{title}' },
  },
  {
    id: 'synopsis',
    label: 'Synopsis',
    hint: 'Your scene synopses only, as Markdown.',
    settings: { format: 'markdown', titlePage: false, useSynopses: true, chapterHeading: 'Chapter {n}', chapterSubheading: '{title}', sceneSeparator: '', partHeading: '{title}' },
  },
];

const stringList = (v: unknown): string[] | undefined =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : undefined;

/**
 * The Compile view's settings from a stored value: each known field of the right kind is taken over
 * the defaults, so a damaged record can never put a non-list where the compile expects one.
 */
export function normaliseCompileSettings(value: unknown): CompileSettings {
  if (!isRecord(value)) return defaultCompileSettings();
  const s: CompileSettings = { ...value, ...defaultCompileSettings() };
  if (value.format === 'markdown' || value.format === 'docx') s.format = value.format;
  if (value.target === 'manuscript' || value.target === 'ebook' || value.target === 'print') s.target = value.target;
  s.excludedChapterIds = stringList(value.excludedChapterIds) ?? s.excludedChapterIds;
  s.skipStatuses = stringList(value.skipStatuses) ?? s.skipStatuses;
  for (const key of ['titlePage', 'useSynopses'] as const) if (typeof value[key] === 'boolean') s[key] = value[key];
  for (const key of ['chapterHeading', 'chapterSubheading', 'sceneSeparator', 'partHeading'] as const) {
    if (typeof value[key] === 'string') s[key] = value[key];
  }
  return s;
}

/** The book content of the ebook and the printed book, saved with the project. */
export interface BookContent {
  excludedChapterIds: string[];
  skipStatuses: string[];
  titlePage: boolean;
  chapterHeading: string;
  chapterSubheading: string;
  partHeading: string;
  /** Keys of other versions are kept as stored. */
  [key: string]: unknown;
}

export const defaultBookContent = (): BookContent => ({
  excludedChapterIds: [],
  skipStatuses: [],
  titlePage: true,
  chapterHeading: 'Chapter {n}',
  chapterSubheading: '{title}',
  partHeading: '{title}',
});

/** Completes a stored value; a field of the wrong kind takes its default. */
export function normaliseBookContent(value: unknown): BookContent {
  if (!isRecord(value)) return defaultBookContent();
  const c: BookContent = { ...value, ...defaultBookContent() };
  c.excludedChapterIds = stringList(value.excludedChapterIds) ?? [];
  c.skipStatuses = stringList(value.skipStatuses) ?? [];
  if (typeof value.titlePage === 'boolean') c.titlePage = value.titlePage;
  for (const key of ['chapterHeading', 'chapterSubheading', 'partHeading'] as const) {
    if (typeof value[key] === 'string') c[key] = value[key];
  }
  return c;
}

/** The compile settings of the ebook or the print track. */
export function compileSettingsFor(content: BookContent, target: 'ebook' | 'print'): CompileSettings {
  return {
    format: 'markdown',
    target,
    excludedChapterIds: [...content.excludedChapterIds],
    skipStatuses: [...content.skipStatuses],
    titlePage: content.titlePage,
    useSynopses: false,
    chapterHeading: content.chapterHeading,
    chapterSubheading: content.chapterSubheading,
    sceneSeparator: '#',
    partHeading: content.partHeading,
  };
}
