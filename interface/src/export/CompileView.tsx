// The Compile view: settings on the left, the book as it would leave the program on the right, and
// the Compile button that writes it as Markdown or Word.
import { useMemo, useState, type ChangeEvent } from 'react';
import { compileToFile } from './compileExport';
import { ExportProgress } from './ExportProgress';
import { writeMarkdown } from './markdown';
import { getApp, useApp } from '../store';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { compileBook } from '../compile/compileBook';
import { compilePresets, type CompileSettings } from '../compile/settings';
import type { Document } from '../compile/types';
import './compile.css';
import { failureNotice } from '../text/failure';

const structureFields: [keyof CompileSettings & string, string][] = [
  ['chapterHeading', 'Chapter heading'],
  ['chapterSubheading', 'Subheading'],
  ['partHeading', 'Part heading'],
  ['sceneSeparator', 'Scene break'],
];

function SettingsColumn({ settings }: { settings: CompileSettings }) {
  const set = (patch: Partial<CompileSettings>) => getApp().setCompile(patch);
  return (
    <div className="compile-settings">
      <section>
        <h3>Preset</h3>
        <div className="compile-presets">
          {compilePresets.map((p) => (
            <button key={p.id} className="ui-btn ui-btn-outline" title={p.hint} onClick={() => set(p.settings)}>
              {p.label}
            </button>
          ))}
        </div>
      </section>
      <section>
        <h3>Contents</h3>
        <label className="compile-tick">
          <input type="checkbox" checked={settings.titlePage} onChange={(e) => set({ titlePage: e.target.checked })} />
          Title page
        </label>
        <label className="compile-tick">
          <input type="checkbox" checked={settings.useSynopses} onChange={(e) => set({ useSynopses: e.target.checked })} />
          Synopses instead of prose
        </label>
      </section>
      <section>
        <h3>Structure</h3>
        {structureFields.map(([key, label]) => (
          <label key={key} className="ui-label">
            {label}
            <input
              className="ui-field"
              value={String(settings[key])}
              onChange={(e: ChangeEvent<HTMLInputElement>) => set({ [key]: e.target.value })}
              onKeyDown={leaveOnEnterOrEscape}
            />
          </label>
        ))}
        <p className="hint">
          Tokens: <code>{'{n}'}</code> chapter number, <code>{'{title}'}</code> title, <code>{'{part}'}</code> part name.
        </p>
      </section>
    </div>
  );
}

/** Pieces of about this many characters, cut after a blank line. */
const PIECE_CHARS = 16_000;

function pieces(text: string): string[] {
  const out: string[] = [];
  let start = 0;
  while (start < text.length) {
    const cut = text.indexOf('\n\n', start + PIECE_CHARS);
    const end = cut < 0 ? text.length : cut + 2;
    out.push(text.slice(start, end));
    start = end;
  }
  return out;
}

/**
 * A whole book of Markdown is close to a megabyte of text. Shown in pieces that the browser lays out
 * only when they scroll into view, the view opens without one long frame.
 */
function MarkdownText({ text }: { text: string }) {
  const parts = useMemo(() => pieces(text), [text]);
  return (
    <div className="compile-markdown" data-testid="compile-markdown">
      {parts.map((piece, i) => (
        <div key={i} className="compile-markdown-piece">
          {piece}
        </div>
      ))}
    </div>
  );
}

function Preview({ book, markdown, settings }: { book: Document; markdown: string; settings: CompileSettings }) {
  if (book.sceneCount === 0) {
    return (
      <div className="compile-card">
        <h3>Nothing to compile</h3>
        <p>
          Every scene is being left out. Either its chapter is unchecked, or its status is one you are skipping — new scenes start as{' '}
          <strong>Todo</strong>, so skipping Todo removes a whole first draft.
        </p>
        {settings.skipStatuses.length > 0 && (
          <button className="ui-btn ui-btn-outline" onClick={() => getApp().setCompile({ skipStatuses: [] })}>
            Stop skipping statuses
          </button>
        )}
      </div>
    );
  }
  if (settings.format === 'markdown') return <MarkdownText text={markdown} />;
  return (
    <div className="compile-card">
      <h3>Word document ready</h3>
      <p>Standard manuscript format: 12pt monospace, double spaced, one inch margins, running head, chapters starting on a new page.</p>
      <p>
        {book.wordCount.toLocaleString()} words across {book.chapterCount} chapters. Switch to Markdown to read the output before compiling.
      </p>
    </div>
  );
}

export function CompileView() {
  const manuscript = useApp((s) => s.manuscript);
  const matter = useApp((s) => s.matter);
  const settings = useApp((s) => s.compile);
  const [running, setRunning] = useState(false);
  const [stage, setStage] = useState<string | null>(null);
  // The format does not change the book, so switching between Markdown and Word does not recompile it.
  const { format: _format, ...bookSettings } = settings;
  const bookKey = JSON.stringify(bookSettings);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const book = useMemo(() => (manuscript ? compileBook(manuscript, settings, matter) : null), [manuscript, bookKey, matter]);
  const markdown = useMemo(() => (book && settings.format === 'markdown' ? writeMarkdown(book) : ''), [book, settings.format]);
  if (!book) return <p className="panel-empty">No project open.</p>;

  const run = async () => {
    setRunning(true);
    setStage(null);
    try {
      const { currentProjectId, filePath } = getApp();
      getApp().setNotice(
        await compileToFile({ document: book, format: settings.format, markdown, projectId: currentProjectId, folder: filePath, onProgress: setStage }),
      );
    } catch (e) {
      getApp().setNotice(failureNotice(e));
    } finally {
      setRunning(false);
      setStage(null);
    }
  };

  return (
    <div className="compile-view">
      <header className="compile-head">
        <div className="view-switch" role="group" aria-label="Format">
          {(['markdown', 'docx'] as const).map((f) => (
            <button key={f} className={`ui-chip-btn${settings.format === f ? ' ui-btn-on' : ''}`} aria-pressed={settings.format === f} onClick={() => getApp().setCompile({ format: f })}>
              {f === 'markdown' ? 'Markdown' : 'Word'}
            </button>
          ))}
        </div>
        <span className="word-count compile-counts">
          {book.wordCount.toLocaleString()} words · {book.chapterCount} chapters · {book.sceneCount} scenes
        </span>
        {/* Only marked busy while it runs: a disabled button would drop the keyboard to the page. */}
        <button className="ui-btn ui-btn-solid" disabled={book.sceneCount === 0} aria-disabled={running} onClick={() => !running && void run()}>
          {running ? 'Compiling…' : 'Compile'}
        </button>
        <ExportProgress stage={running ? (stage ?? 'Compiling…') : null} />
      </header>
      <div className="compile-body">
        <SettingsColumn settings={settings} />
        {/* A scroll area of its own: the keyboard reaches it to scroll the text. */}
        <div className="compile-preview" tabIndex={0} role="region" aria-label="Compiled preview">
          <Preview book={book} markdown={markdown} settings={settings} />
        </div>
      </div>
    </div>
  );
}
