// The Search rail's panel: find text across the manuscript, jump to it, and replace one or all.
import { memo, startTransition, useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { LoaderCircle, Search, X } from 'lucide-react';
import { getApp, useApp } from '../store';
import { flushPendingWrites } from '../db/pending';
import { useConfirm } from '../ui/Modal';
import { scrollingBox } from '../ui/scrolling';
import type { Id } from '../db/types';
import { ambiguousTitles, findInMatter, findInScenes, findInTitles, type SceneResult, type Snippet } from './find';
import { searchPattern } from './pattern';
import './search.css';
import { failureNotice } from '../text/failure';

const SCENES_SHOWN = 100;
const FIRST_SCENES = 15;
const SNIPPETS_SHOWN = 3;
export const STALE_MATCH = 'That match is no longer there. Search again.';

const plural = (n: number, one: string, many: string) => `${n.toLocaleString()} ${n === 1 ? one : many}`;

/** Everything found for the store's search, from the current rows. */
function useResults() {
  const manuscript = useApp((s) => s.manuscript);
  const matter = useApp((s) => s.matter);
  const query = useApp((s) => s.searchQuery);
  const caseSensitive = useApp((s) => s.searchCaseSensitive);
  const wholeWord = useApp((s) => s.searchWholeWord);
  // The results follow at a lower priority, so the field answers while a large book is searched.
  const wanted = useMemo(() => ({ manuscript, matter, query, caseSensitive, wholeWord }), [manuscript, matter, query, caseSensitive, wholeWord]);
  const shown = useDeferredValue(wanted);
  const results = useMemo(() => {
    const options = { caseSensitive: shown.caseSensitive, wholeWord: shown.wholeWord };
    const scenes = findInScenes(shown.manuscript, shown.query, options);
    const matterResults = findInMatter(shown.matter, shown.query, options);
    const titles = findInTitles(shown.manuscript, shown.query, options);
    const total = [...scenes, ...matterResults, ...titles].reduce((n, r) => n + r.total, 0);
    return { scenes, matter: matterResults, titles, total, places: scenes.length + matterResults.length + titles.length, query: shown.query };
  }, [shown]);
  return { ...results, preparing: shown !== wanted };
}

function SnippetText({ snippet }: { snippet: Snippet }) {
  return (
    <>
      {snippet.before && `…${snippet.before}`}
      <mark className="search-snippet-hit">{snippet.match}</mark>
      {snippet.after && `${snippet.after}…`}
    </>
  );
}

function SnippetRow({
  snippet,
  active,
  onChoose,
  replacing,
  busy,
  onReplace,
}: {
  snippet: Snippet;
  active: boolean;
  onChoose: () => void;
  replacing: boolean;
  busy: boolean;
  onReplace: () => void;
}) {
  return (
    <li className="search-snippet-row">
      <button className={`search-snippet${active ? ' active' : ''}`} onClick={onChoose}>
        <SnippetText snippet={snippet} />
      </button>
      {replacing && (
        <button className="ui-btn ui-btn-outline search-replace-one" disabled={busy} onClick={onReplace}>
          Replace this one
        </button>
      )}
    </li>
  );
}

/**
 * One scene's matches. Drawn again only when what it shows changes: a long list of results is not
 * redrawn for a change elsewhere in the panel, or for a save that leaves the results as they were.
 */
const SceneResultItem = memo(function SceneResultItem({
  result: r,
  selected,
  open,
  activeIndex,
  replacing,
  busy,
  onExpand,
  onReplace,
}: {
  result: SceneResult;
  selected: boolean;
  open: boolean;
  /** The match shown in the editor, when it is one of this scene's. */
  activeIndex: number | null;
  replacing: boolean;
  busy: boolean;
  onExpand: (sceneId: Id) => void;
  onReplace: (documentId: Id, index: number) => void;
}) {
  const snippets = open ? r.snippets : r.snippets.slice(0, SNIPPETS_SHOWN);
  const more = r.snippets.length - SNIPPETS_SHOWN;
  const elsewhere = [r.titleCount > 0 && `${r.titleCount} in the title`, r.synopsisCount > 0 && `${r.synopsisCount} in the synopsis`].filter(Boolean);
  return (
    <li className="search-result">
      <button className={`search-result-title${selected ? ' selected' : ''}`} onClick={() => getApp().focusMatch(r.sceneId, 0)}>
        <span>{r.sceneTitle}</span>
        <span className="search-badge">{r.total.toLocaleString()}</span>
      </button>
      <div className="search-where">{r.chapterTitle}</div>
      <ul className="search-snippets">
        {snippets.map((s) => (
          <SnippetRow
            key={s.index}
            snippet={s}
            active={activeIndex === s.index}
            onChoose={() => getApp().focusMatch(r.sceneId, s.index)}
            replacing={replacing}
            busy={busy}
            onReplace={() => onReplace(r.sceneId, s.index)}
          />
        ))}
      </ul>
      {!open && more > 0 && (
        <button className="search-more" onClick={() => onExpand(r.sceneId)}>
          Show {more} more in this scene
        </button>
      )}
      {elsewhere.length > 0 && (
        <div className="search-where">
          {elsewhere.join(', ')}
          {replacing && ' — included in Replace all'}
        </div>
      )}
    </li>
  );
});

/** The query field: typing here touches only the field; Enter hands the text to the search. */
function SearchField({ preparing }: { preparing: boolean }) {
  const query = useApp((s) => s.searchQuery);
  const [draft, setDraft] = useState(query);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
    // Ctrl+F while the panel is already open comes back to the field.
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === 'f') {
        field.current?.focus();
        field.current?.select();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  const clear = () => {
    setDraft('');
    getApp().setSearchQuery('');
    field.current?.focus();
  };
  const run = () => {
    if (draft.trim() !== '') getApp().setSearchQuery(draft);
  };
  return (
    <div className="search-field-row">
      <input
        ref={field}
        className="ui-field search-field"
        aria-label="Find in manuscript"
        placeholder="Find in manuscript"
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            run();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            clear();
          }
        }}
      />
      <button className="ui-icon-btn ui-icon-btn-sm" title="Search (Enter)" aria-label="Search" disabled={draft.trim() === ''} onClick={run}>
        {preparing ? <LoaderCircle size={14} className="search-spinner" aria-hidden /> : <Search size={14} aria-hidden />}
      </button>
      {(draft !== '' || query !== '') && (
        <button className="ui-icon-btn ui-icon-btn-sm" title="Clear search (Esc)" aria-label="Clear search" onClick={clear}>
          <X size={14} aria-hidden />
        </button>
      )}
    </div>
  );
}

export function SearchPanel() {
  const query = useApp((s) => s.searchQuery);
  const caseSensitive = useApp((s) => s.searchCaseSensitive);
  const wholeWord = useApp((s) => s.searchWholeWord);
  const selectedSceneId = useApp((s) => s.selectedSceneId);
  const activeMatch = useApp((s) => s.activeMatch);
  const [replacing, setReplacing] = useState(false);
  const [replacement, setReplacement] = useState('');
  const [busy, setBusy] = useState(false);
  const [expanded, setExpanded] = useState<Set<Id>>(new Set());
  const confirm = useConfirm();
  const results = useResults();
  const blank = query.trim() === '';
  // A screenful of scenes comes first; more are drawn as the list scrolls towards its end, up to the
  // most it shows. A replace or its undo changes every result, and drawing a hundred scenes nobody has
  // scrolled to would cost more than the change itself.
  const [shownScenes, setShownScenes] = useState(FIRST_SCENES);
  const moreMark = useRef<HTMLLIElement>(null);
  // A new search starts from the top; the same search over changed text keeps how far the list was drawn.
  useEffect(() => setShownScenes(FIRST_SCENES), [results.query, caseSensitive, wholeWord]);
  const drawable = Math.min(SCENES_SHOWN, results.scenes.length);
  useEffect(() => {
    const mark = moreMark.current;
    if (!mark || shownScenes >= drawable) return;
    const watch = new IntersectionObserver(
      (seen) => {
        if (seen.some((s) => s.isIntersecting)) startTransition(() => setShownScenes((n) => Math.min(SCENES_SHOWN, n + FIRST_SCENES)));
      },
      { root: scrollingBox(mark, true), rootMargin: '0px 0px 600px 0px' },
    );
    watch.observe(mark);
    return () => watch.disconnect();
  }, [shownScenes, drawable]);

  const replaceAll = async () => {
    const app = getApp();
    const pattern = searchPattern(app.searchQuery, app.searchCaseSensitive, app.searchWholeWord);
    if (!pattern || busy) return;
    setBusy(true);
    try {
      // Count from the book as it stands once the editor's typing is stored, so the question is true.
      await flushPendingWrites('editor');
      const options = { caseSensitive: app.searchCaseSensitive, wholeWord: app.searchWholeWord };
      const { manuscript, matter } = getApp();
      const scenes = findInScenes(manuscript, app.searchQuery, options);
      const pages = findInMatter(matter, app.searchQuery, options);
      const titles = findInTitles(manuscript, app.searchQuery, options);
      const total = [...scenes, ...pages, ...titles].reduce((n, r) => n + r.total, 0);
      const places = scenes.length + pages.length + titles.length;
      if (total === 0) return;
      const body = `${plural(total, 'match', 'matches')} across ${plural(places, 'place', 'places')} will become "${replacement}". You can undo this.`;
      if (!(await confirm.ask('Replace everywhere?', body))) return;
      const counts = await getApp().replaceAcross(
        pattern,
        replacement,
        { prose: true, titles: true, synopses: true },
        {
          scenes: new Set(scenes.map((r) => r.sceneId)),
          matter: new Set(pages.map((r) => r.pageId)),
          chapters: new Set(titles.filter((t) => t.kind === 'chapter').map((t) => t.id)),
          parts: new Set(titles.filter((t) => t.kind === 'part').map((t) => t.id)),
        },
      );
      if (counts.places > 0)
        getApp().setNotice(`Replaced ${counts.occurrences.toLocaleString()} in ${plural(counts.places, 'place', 'places')}.`);
    } catch (e) {
      getApp().setNotice(failureNotice(e));
    } finally {
      setBusy(false);
    }
  };

  const replaceOne = async (id: Id, index: number) => {
    const app = getApp();
    const pattern = searchPattern(app.searchQuery, app.searchCaseSensitive, app.searchWholeWord);
    if (!pattern || busy) return;
    setBusy(true);
    try {
      if (!(await app.replaceOne(id, pattern, replacement, index))) getApp().setNotice(STALE_MATCH);
    } finally {
      setBusy(false);
    }
  };

  // Stable, so the scene rows' memo holds; they call the newest replace.
  const replaceOneNow = useRef(replaceOne);
  replaceOneNow.current = replaceOne;
  const replaceMatch = useCallback((id: Id, index: number) => void replaceOneNow.current(id, index), []);
  const expand = useCallback((id: Id) => setExpanded((was) => new Set(was).add(id)), []);

  const ambiguous = useMemo(() => ambiguousTitles(results.titles), [results.titles]);
  const snippetRow = (documentId: Id, snippet: Snippet, choose: () => void) => (
    <SnippetRow
      key={snippet.index}
      snippet={snippet}
      active={activeMatch?.documentId === documentId && activeMatch.index === snippet.index}
      onChoose={choose}
      replacing={replacing}
      busy={busy}
      onReplace={() => void replaceOne(documentId, snippet.index)}
    />
  );

  return (
    <div className="search-panel">
      <SearchField preparing={results.preparing} />
      <div className="search-toggles">
        <button className={`ui-chip-btn${caseSensitive ? ' ui-btn-on' : ''}`} aria-pressed={caseSensitive} onClick={() => getApp().setSearchOption('caseSensitive', !caseSensitive)}>
          Match case
        </button>
        <button className={`ui-chip-btn${wholeWord ? ' ui-btn-on' : ''}`} aria-pressed={wholeWord} onClick={() => getApp().setSearchOption('wholeWord', !wholeWord)}>
          Whole word
        </button>
        <button className={`ui-chip-btn${replacing ? ' ui-btn-on' : ''}`} aria-pressed={replacing} onClick={() => setReplacing(!replacing)}>
          Replace
        </button>
        {!blank && (
          <span className="search-count" data-testid="search-count">
            {results.total.toLocaleString()} in {plural(results.places, 'place', 'places')}
          </span>
        )}
      </div>
      {replacing && (
        <div className="search-replace-row">
          <input className="ui-field" aria-label="Replace with" placeholder="Replace with" value={replacement} onChange={(e) => setReplacement(e.target.value)} />
          <button className="ui-btn ui-btn-solid" disabled={busy || results.total === 0} onClick={() => void replaceAll()}>
            {busy ? 'Replacing…' : 'Replace all'}
            {!busy && results.total > 0 && <span className="search-badge">{results.total.toLocaleString()}</span>}
          </button>
        </div>
      )}
      {!blank && results.total === 0 && !results.preparing && <p className="panel-empty">No matches.</p>}

      {results.titles.length > 0 && (
        <section className="search-section">
          <h3 className="search-heading">Chapter and part titles</h3>
          <ul className="search-list">
            {results.titles.map((t) => (
              <li key={t.id} className="search-result">
                <button
                  className="search-result-title"
                  disabled={!t.firstSceneId}
                  title={t.firstSceneId ? 'Open this and rename it in the sidebar' : 'Nothing to open — this has no scenes yet'}
                  onClick={() => t.firstSceneId && getApp().selectScene(t.firstSceneId)}
                >
                  <span>{t.title}</span>
                  <span className="search-badge">{t.total}</span>
                </button>
                <div className="search-where">
                  {t.kind === 'part'
                    ? 'Part title'
                    : `Chapter title${t.partTitle ? ` · ${t.partTitle}` : ''}${ambiguous.has(t.id) ? ` · #${t.position}` : ''}`}
                </div>
              </li>
            ))}
          </ul>
        </section>
      )}

      {results.scenes.length > 0 && (
        <section className="search-section">
          <h3 className="search-heading">Scenes</h3>
          <ul className="search-list">
            {results.scenes.slice(0, shownScenes).map((r) => (
              <SceneResultItem
                key={r.sceneId}
                result={r}
                selected={r.sceneId === selectedSceneId}
                open={expanded.has(r.sceneId)}
                activeIndex={activeMatch?.documentId === r.sceneId ? activeMatch.index : null}
                replacing={replacing}
                busy={busy}
                onExpand={expand}
                onReplace={replaceMatch}
              />
            ))}
            {shownScenes < drawable && <li ref={moreMark} className="search-more-mark" aria-hidden />}
          </ul>
          {results.scenes.length > SCENES_SHOWN && (
            <p className="hint">and {(results.scenes.length - SCENES_SHOWN).toLocaleString()} more scenes — narrow the search to see them</p>
          )}
        </section>
      )}

      {results.matter.length > 0 && (
        <section className="search-section">
          <h3 className="search-heading">Front and back matter</h3>
          <ul className="search-list">
            {results.matter.map((r) => (
              <li key={r.pageId} className="search-result">
                <button className="search-result-title" onClick={() => getApp().focusMatterMatch(r.pageId, 0)}>
                  <span>{r.title}</span>
                  <span className="search-badge">{r.total.toLocaleString()}</span>
                </button>
                <ul className="search-snippets">
                  {r.snippets.slice(0, SNIPPETS_SHOWN).map((s) => snippetRow(r.pageId, s, () => getApp().focusMatterMatch(r.pageId, s.index)))}
                </ul>
              </li>
            ))}
          </ul>
        </section>
      )}
      {confirm.dialog}
    </div>
  );
}
