// The manuscript record the typesetter reads, as the print views use it. The compile model makes it;
// these are the parts of its shape that printing looks at.

export interface Run {
  text: string;
  bold?: boolean;
  italic?: boolean;
  strike?: boolean;
  href?: string;
  break?: boolean;
}

export interface PrintOverrides {
  art?: { file?: unknown; placement?: unknown } | unknown;
  verso?: { file?: unknown; placement?: unknown; when?: unknown } | unknown;
  [key: string]: unknown;
}

export type Block =
  | { type: 'titlePage'; title: string; author: string }
  | { type: 'matterBreak'; title: string; kind: string | null }
  | { type: 'partBreak'; text: string }
  | { type: 'chapterBreak'; id: string; overrides?: PrintOverrides; heading: string; subheading: string }
  | { type: 'sceneBreak'; text: string }
  | { type: 'paragraph'; runs: Run[]; align?: string }
  | { type: 'heading'; level: number; runs: Run[] }
  | { type: 'verse'; lines: Run[][] }
  | { type: 'image'; name: string; alt: string; placement: string }
  | { type: 'quote'; paragraphs: { runs: Run[]; align?: string }[] }
  | { type: 'list'; ordered: boolean; items: Run[][] };

export interface PrintDocument {
  title: string;
  author: string;
  blocks: Block[];
  wordCount: number;
  sceneCount: number;
  chapterCount: number;
}
