// The records of an import: the source read into paragraphs, a guess for each, and the book they make.
import { wellFormed } from '../text/wellFormed';

export interface ImportParagraph {
  /** Plain text, trimmed. */
  text: string;
  /** Inline markup, or an `li` element for a list item. */
  html: string;
  styleName: string | null;
  alignment: string | null;
  bold: boolean;
  pageBreakBefore: boolean;
}

export type GuessKind = 'prose' | 'sceneBreak' | 'chapter' | 'matter' | 'part' | 'title' | 'author' | 'chapterName';

export interface ParagraphGuess {
  index: number;
  kind: GuessKind;
  title: string;
  reasons: string[];
}

export interface ImportedScene {
  title: string;
  /** A stored rich-text document. */
  content: string;
  wordCount: number;
}

export interface ImportedChapter {
  title: string;
  scenes: ImportedScene[];
}

export interface ImportedPart {
  title: string;
  chapters: ImportedChapter[];
}

export interface ImportedManuscript {
  title: string;
  author: string;
  matter: { title: string; content: string }[];
  parts: ImportedPart[];
  /** Every chapter in order: the same records as inside the parts. */
  chapters: ImportedChapter[];
}

export interface ReadManuscript {
  paragraphs: ImportParagraph[];
  warnings: string[];
}

/** A paragraph as read; its text made well formed, as a file may name a lone surrogate (`&#xD800;`). */
export const paragraph = (fields: Partial<ImportParagraph> & { text: string; html: string }): ImportParagraph => ({
  styleName: null,
  alignment: null,
  bold: false,
  pageBreakBefore: false,
  ...fields,
  text: wellFormed(fields.text),
  html: wellFormed(fields.html),
  ...(fields.styleName ? { styleName: wellFormed(fields.styleName) } : {}),
});
