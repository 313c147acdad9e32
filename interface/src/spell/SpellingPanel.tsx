// The Spelling rail's panel: check a scope on request, step through each flagged word's occurrences, and
// replace, allow or hide it. Nothing is checked while the writer types.
import { useMemo, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { getApp, useApp } from '../store';
import { flushPendingWrites } from '../db/pending';
import { allowedWords, matchCase, scopeDocuments, type FlaggedWord, type Scope } from './check';
import { loadSpeller, spellerIfLoaded } from './speller';
import './spelling.css';

const scopes: [Scope, string][] = [
  ['book', 'Whole book'],
  ['chapter', 'This chapter'],
  ['scene', 'This scene'],
];

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
/** Whole word as regular expressions draw the boundary, any case. */
const wordPattern = (word: string) => new RegExp(`\\b${escape(word)}\\b`, 'gi');

interface Result {
  flagged: FlaggedWord[];
  checked: number;
}

export function SpellingPanel() {
  const manuscript = useApp((s) => s.manuscript);
  const selectedSceneId = useApp((s) => s.selectedSceneId);
  const dictionary = useApp((s) => s.manuscript?.dictionary ?? null);
  const [scope, setScope] = useState<Scope>('book');
  const [checking, setChecking] = useState(false);
  const [result, setResult] = useState<Result | null>(null);
  const [hidden, setHidden] = useState<Set<string>>(() => new Set());
  const [open, setOpen] = useState<string | null>(null);
  // Each answer is kept with the word that asked, so a late one never lands under another word.
  const [suggestions, setSuggestions] = useState<{ word: string; list: string[] } | null>(null);
  const asking = useRef<string | null>(null);
  const [shown, setShown] = useState(0);
  const [own, setOwn] = useState('');

  const words = useMemo(() => [...(dictionary ?? [])].sort((a, b) => a.localeCompare(b)), [dictionary]);
  const visible = result?.flagged.filter((f) => !hidden.has(f.word.toLowerCase())) ?? [];
  const openWord = visible.find((f) => f.word.toLowerCase() === open) ?? null;

  const check = async () => {
    setChecking(true);
    setOpen(null);
    asking.current = null;
    setSuggestions(null);
    try {
      await flushPendingWrites('editor');
      const speller = await loadSpeller();
      const app = getApp();
      const docs = scopeDocuments(scope, app.manuscript, app.matter, app.selectedSceneId);
      const phrases = [...app.entities.flatMap((e) => [e.name, ...(e.aliases ?? [])]), ...(app.manuscript?.dictionary ?? [])];
      setResult(await speller.check(docs, allowedWords(phrases)));
    } catch (e) {
      getApp().setNotice(e instanceof Error ? e.message : String(e));
    } finally {
      setChecking(false);
    }
  };

  /** Shows one occurrence in the editor through the search highlighting. */
  const showOccurrence = (word: FlaggedWord, at: number) => {
    const o = word.occurrences[at];
    if (!o) return;
    setShown(at);
    const app = getApp();
    app.setSearchQuery(word.word);
    app.setSearchOption('wholeWord', true);
    app.setSearchOption('caseSensitive', false);
    const sameDoc = word.occurrences.filter((x) => x.docId === o.docId);
    const index = Math.max(0, sameDoc.indexOf(o));
    if (o.kind === 'matter') app.focusMatterMatch(o.docId, index);
    else {
      app.selectScene(o.docId);
      app.focusMatch(o.docId, index);
    }
  };

  const toggle = async (word: FlaggedWord) => {
    const key = word.word.toLowerCase();
    if (open === key) {
      setOpen(null);
      asking.current = null;
      return;
    }
    setOpen(key);
    setOwn('');
    setSuggestions(null);
    asking.current = key;
    showOccurrence(word, 0);
    const speller = await spellerIfLoaded();
    if (asking.current !== key) return;
    const found = speller ? await speller.suggest(word.word) : [];
    if (asking.current === key) setSuggestions({ word: key, list: found });
  };

  const hide = (word: FlaggedWord) => {
    setHidden((h) => new Set(h).add(word.word.toLowerCase()));
    setOpen(null);
    asking.current = null;
  };

  const replace = async (word: FlaggedWord, replacement: string) => {
    // Each occurrence keeps its capitals: "Teh" becomes "The", "TEH" becomes "THE".
    const counts = await getApp().replaceAcross(wordPattern(word.word), (found: string) => matchCase(found, replacement), {
      prose: true,
      titles: false,
      synopses: false,
    });
    hide(word);
    const n = counts.occurrences;
    getApp().setNotice(`Replaced ${n} ${n === 1 ? 'occurrence' : 'occurrences'}.`);
  };

  const allow = async (word: FlaggedWord) => {
    const app = getApp();
    const list = app.manuscript?.dictionary ?? [];
    const lower = word.word.toLowerCase();
    if (!list.includes(lower)) await app.patchProject({ dictionary: [...list, lower] });
    hide(word);
    app.setNotice(`Added “${word.word}” to this book’s dictionary.`);
  };

  const removeWord = async (w: string) => {
    const app = getApp();
    await app.patchProject({ dictionary: (app.manuscript?.dictionary ?? []).filter((x) => x !== w) });
    app.setNotice(`Removed “${w}”. It will be flagged again next time.`);
  };

  const summary =
    result &&
    `${result.checked.toLocaleString()} words checked · ${visible.length === 0 ? 'nothing to report' : `${visible.length.toLocaleString()} to look at`}`;

  return (
    <div className="spelling-panel">
      <h2 className="spelling-title">Spelling</h2>
      <p className="hint">Names and aliases from your entities are never flagged.</p>
      <div className="choice-row" role="group" aria-label="What to check">
        {scopes.map(([id, label]) => (
          <button
            key={id}
            className={`ui-chip-btn${scope === id ? ' ui-btn-on' : ''}`}
            aria-pressed={scope === id}
            disabled={id !== 'book' && !selectedSceneId}
            onClick={() => setScope(id)}
          >
            {label}
          </button>
        ))}
      </div>
      <button className="ui-btn ui-btn-solid" disabled={checking || !manuscript} onClick={() => void check()}>
        {checking ? 'Checking…' : 'Check spelling'}
      </button>
      {summary && <p className="spelling-summary">{summary}</p>}
      <ul className="spelling-list">
        {visible.map((word) => {
          const isOpen = openWord === word;
          return (
            <li key={word.word.toLowerCase()} className={`spelling-word${isOpen ? ' open' : ''}`}>
              <button className="spelling-row" aria-expanded={isOpen} onClick={() => void toggle(word)}>
                <span>{word.word}</span>
                {word.count > 1 && <span className="spelling-count">{word.count}</span>}
              </button>
              {isOpen && (
                <WordActions
                  word={word}
                  suggestions={suggestions?.word === open ? suggestions.list : undefined}
                  shown={shown}
                  own={own}
                  onOwn={setOwn}
                  onStep={(at) => showOccurrence(word, at)}
                  onReplace={(text) => void replace(word, text)}
                  onAllow={() => void allow(word)}
                  onHide={() => hide(word)}
                />
              )}
            </li>
          );
        })}
      </ul>
      <section className="spelling-dictionary">
        <h3>
          This book’s words{words.length > 0 && ` · ${words.length.toLocaleString()}`}
        </h3>
        {words.length === 0 ? (
          <p className="hint">
            Nothing yet. Words you allow are kept with the project and never flagged again. Character and place names are already exempt.
          </p>
        ) : (
          <ul className="spelling-own">
            {words.map((w) => (
              <li key={w}>
                <span>{w}</span>
                <button
                  className="ui-icon-btn ui-icon-btn-sm"
                  aria-label={`Remove ${w} from the dictionary`}
                  title="Remove. It will be flagged again."
                  onClick={() => void removeWord(w)}
                >
                  <X size={12} aria-hidden />
                </button>
              </li>
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}

function WordActions({
  word,
  suggestions,
  shown,
  own,
  onOwn,
  onStep,
  onReplace,
  onAllow,
  onHide,
}: {
  word: FlaggedWord;
  /** Undefined until the checker has answered. */
  suggestions: string[] | undefined;
  shown: number;
  own: string;
  onOwn: (v: string) => void;
  onStep: (at: number) => void;
  onReplace: (text: string) => void;
  onAllow: () => void;
  onHide: () => void;
}) {
  const n = word.occurrences.length;
  return (
    <div className="spelling-actions">
      {suggestions === undefined ? (
        <p className="hint" role="status">
          Looking for suggestions…
        </p>
      ) : suggestions.length === 0 ? (
        <p className="hint">No suggestions.</p>
      ) : (
        <div className="spelling-suggestions">
          {suggestions.map((s) => (
            <button key={s} className="ui-btn ui-btn-outline" title={`Replace every occurrence with “${s}”`} onClick={() => onReplace(s)}>
              {s}
            </button>
          ))}
        </div>
      )}
      <div className="spelling-own-row">
        <input
          className="ui-field"
          placeholder="Replace with…"
          aria-label={`Replace “${word.word}” with your own text`}
          value={own}
          onChange={(e) => onOwn(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && own.trim() !== '') {
              e.preventDefault();
              onReplace(own.trim());
              e.currentTarget.blur();
            } else if (e.key === 'Escape') e.currentTarget.blur();
          }}
        />
        <button className="ui-btn ui-btn-outline" title={`Replace every occurrence of “${word.word}”`} disabled={own.trim() === ''} onClick={() => onReplace(own.trim())}>
          Replace
        </button>
      </div>
      <div className="choice-row">
        <button className="ui-btn ui-btn-outline" title="Add to this book’s dictionary. It is never flagged again, and the list travels with the project." onClick={onAllow}>
          Always allow
        </button>
        <button className="ui-btn ui-btn-outline" title="Hide it for this session only. It comes back next time you check." onClick={onHide}>
          Not now
        </button>
      </div>
      {n > 1 && (
        <div className="spelling-steps">
          <button className="ui-icon-btn ui-icon-btn-sm" aria-label="Previous occurrence" onClick={() => onStep((shown - 1 + n) % n)}>
            ‹
          </button>
          <span>
            {shown + 1} of {n}
          </span>
          <button className="ui-icon-btn ui-icon-btn-sm" aria-label="Next occurrence" onClick={() => onStep((shown + 1) % n)}>
            ›
          </button>
        </div>
      )}
    </div>
  );
}
