// The manuscript record: the whole book as one flat list of tagged blocks. The exports and the
// typesetter read this and nothing else of the project.

export type Align = 'center' | 'right';

/** One stretch of inline text with one set of marks; flags are present only when true. */
export interface Run {
  text: string;
  bold?: true;
  italic?: true;
  strike?: true;
  href?: string;
  /** A forced line break inside its block; its text is empty. */
  break?: true;
}

export type Placement = 'small' | 'half' | 'full' | 'page' | 'wrapLeft' | 'wrapRight';

export interface QuoteParagraph {
  runs: Run[];
  align?: Align;
}

export type Block =
  | { type: 'titlePage'; title: string; author: string }
  | { type: 'matterBreak'; title: string; kind: string | null }
  | { type: 'partBreak'; text: string }
  | { type: 'chapterBreak'; id: string; overrides?: Record<string, unknown>; heading: string; subheading: string }
  | { type: 'sceneBreak'; text: string }
  | { type: 'paragraph'; runs: Run[]; align?: Align }
  | { type: 'heading'; level: number; runs: Run[] }
  | { type: 'verse'; lines: Run[][] }
  | { type: 'image'; name: string; alt: string; placement: Placement }
  | { type: 'quote'; paragraphs: QuoteParagraph[] }
  | { type: 'list'; ordered: boolean; items: Run[][] };

export type BlockOf<T extends Block['type']> = Extract<Block, { type: T }>;

export interface Document {
  title: string;
  author: string;
  blocks: Block[];
  /** Words of the body only: no title page, matter pages or chapter headings. */
  wordCount: number;
  sceneCount: number;
  chapterCount: number;
}
