// The chapter lists beside the Compile view ("Include") and the ebook and print views ("In the
// book"): which chapters go in, which are numbered, and which scene statuses are left out.
import { Hash } from 'lucide-react';
import { getApp, showsParts, useApp } from '../store';
import type { ChapterNode, PartNode, SceneStatus } from '../db/types';

const statuses: SceneStatus[] = ['todo', 'drafting', 'done'];
const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);
const noParts: PartNode[] = [];

interface Choices {
  excludedChapterIds: string[];
  skipStatuses: string[];
  toggleChapter(id: string): void;
  setSkipStatuses(statuses: string[]): void;
}

const texts = {
  compile: { title: 'Include', note: null, statusHeading: 'Skip scenes marked', closing: null },
  book: {
    title: 'In the book',
    note: 'Saved with the project. Separate from Compile.',
    statusHeading: 'Leave out scenes marked',
    closing: 'A finished book normally leaves nothing out.',
  },
} as const;

function ChapterRow({ chapter, choices }: { chapter: ChapterNode; choices: Choices }) {
  const included = !choices.excludedChapterIds.includes(chapter.id);
  const words = chapter.scenes.reduce((n, s) => (choices.skipStatuses.includes(s.status) ? n : n + (s.wordCount || 0)), 0);
  return (
    <li className={`chapter-choice${included ? '' : ' excluded'}`}>
      <input type="checkbox" checked={included} aria-label={`Include ${chapter.title}`} onChange={() => choices.toggleChapter(chapter.id)} />
      <span className="chapter-choice-title">{chapter.title}</span>
      <button
        className={`ui-icon-btn ui-icon-btn-sm chapter-numbering${chapter.numbered ? '' : ' unnumbered'}`}
        aria-label="Toggle chapter numbering"
        aria-pressed={chapter.numbered}
        title={chapter.numbered ? 'Numbered. Click to leave it out of the count, like a prologue.' : 'Not numbered. Click to give it a chapter number.'}
        onClick={() => void getApp().patchChapter(chapter.id, { numbered: !chapter.numbered })}
      >
        <Hash size={13} aria-hidden />
      </button>
      <span className="chapter-choice-words">{words.toLocaleString()}</span>
    </li>
  );
}

function ChapterChoices({ kind, choices }: { kind: 'compile' | 'book'; choices: Choices }) {
  const parts = useApp((s) => s.manuscript?.parts ?? noParts);
  const t = texts[kind];
  const withParts = showsParts(parts);
  const toggleStatus = (status: string) =>
    choices.setSkipStatuses(choices.skipStatuses.includes(status) ? choices.skipStatuses.filter((s) => s !== status) : [...choices.skipStatuses, status]);
  return (
    <div className="chapter-choices">
      <h2 className="chapter-choices-title">{t.title}</h2>
      {t.note && <p className="hint">{t.note}</p>}
      {parts.map((part) => (
        <section key={part.id} className="chapter-choices-part">
          {withParts && (kind === 'book' || part.title !== '') && <h3>{part.title}</h3>}
          <ul>
            {part.chapters.map((c) => (
              <ChapterRow key={c.id} chapter={c} choices={choices} />
            ))}
          </ul>
        </section>
      ))}
      <h3 className="chapter-choices-statuses">{t.statusHeading}</h3>
      {statuses.map((status) => (
        <label key={status} className="status-choice">
          <input type="checkbox" checked={choices.skipStatuses.includes(status)} onChange={() => toggleStatus(status)} />
          {capitalised(status)}
        </label>
      ))}
      {t.closing && <p className="hint">{t.closing}</p>}
    </div>
  );
}

/** The Compile view's chapter list; its choices live on this machine. */
export function IncludeSidebar() {
  const compile = useApp((s) => s.compile);
  return (
    <ChapterChoices
      kind="compile"
      choices={{
        excludedChapterIds: compile.excludedChapterIds,
        skipStatuses: compile.skipStatuses,
        toggleChapter: (id) => getApp().toggleChapterIncluded(id),
        setSkipStatuses: (skipStatuses) => getApp().setCompile({ skipStatuses }),
      }}
    />
  );
}

/** The ebook and print views' chapter list; its choices are saved with the project. */
export function InTheBookSidebar() {
  const content = useApp((s) => s.bookContent);
  return (
    <ChapterChoices
      kind="book"
      choices={{
        excludedChapterIds: content.excludedChapterIds,
        skipStatuses: content.skipStatuses,
        toggleChapter: (id) => getApp().toggleBookChapter(id),
        setSkipStatuses: (skipStatuses) => getApp().setBookContent({ skipStatuses }),
      }}
    />
  );
}
