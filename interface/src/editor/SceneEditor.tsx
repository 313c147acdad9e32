// The centre editor: shows the current note, matter page or scene, saves 600 ms after typing pauses,
// splits scenes, places pictures and keeps the caret line near the middle of the view.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { EditorContent, ReactNodeViewRenderer, useEditor, type Editor } from '@tiptap/react';
import { EditorState, type Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { undoDepth } from '@tiptap/pm/history';
import { Fragment, type Node as PMNode } from '@tiptap/pm/model';
import { ImagePlus, Maximize2, Minimize2, Scissors } from 'lucide-react';
import { findById, findScene, getApp, useApp, type AppState } from '../store';
import { describePictureForPrint } from '../print/resolution';
import { registerEditorUndo } from '../shell/shortcuts';
import { registerPendingSave } from '../store/pendingSave';
import { useSearchHighlight } from '../search/useSearchHighlight';
import { choosePictureFile, importPicture } from '../pictures/store';
import { keepSnapshot } from '../snapshots/repository';
import { MISFIT_NOTICE, cutDocument, hasText, loadDocument, sceneWords, selectionTitle } from './content';
import { editorExtensions } from './extensions';
import { PictureBlock, PictureContext } from './PictureBlock';
import { SelectionToolbar } from './Toolbar';
import { typewriterScroll } from './typewriter';
import { registerPendingWrite } from '../project/pending';
import { focusWhenReady } from '../ui/focus';
import { Title } from '../ui/titles';
import './fonts.css';
import './editor.css';

export const SAVE_DELAY_MS = 600;
export const SPLIT_NOTICE = 'Put the cursor where the new scene should start.';
export const NO_FOLDER_NOTICE = 'Save the project to a folder first, so there is somewhere to keep the image.';

export type DocumentKind = 'scene' | 'matter' | 'note';
interface Shown {
  kind: DocumentKind;
  id: string;
}

function currentOf(s: AppState): (Shown & { title: string; content: string }) | null {
  if (s.rail === 'research') {
    const note = findById(s.notes, s.selectedNoteId);
    return note ? { kind: 'note', id: note.id, title: note.title, content: note.content } : null;
  }
  const matter = findById(s.matter, s.selectedMatterId);
  if (matter) return { kind: 'matter', id: matter.id, title: matter.title, content: matter.content };
  const scene = findScene(s.manuscript, s.selectedSceneId);
  return scene ? { kind: 'scene', id: scene.id, title: scene.title, content: scene.content } : null;
}

/** A copy of stored text that did not fit the editor, taken before the plain version replaces it. */
async function keepMisfitCopy(target: Shown, content: string): Promise<void> {
  const app = getApp();
  const row =
    target.kind === 'scene' ? findScene(app.manuscript, target.id) : target.kind === 'matter' ? findById(app.matter, target.id) : findById(app.notes, target.id);
  if (!row || !app.currentProjectId) return;
  await keepSnapshot(app.currentProjectId, { id: target.id, title: row.title, content, kind: target.kind }, 'Before opening as plain paragraphs', true);
}

/** The editor the shell sends Ctrl+Z to while it has the focus and undo steps of its own. */
let currentEditor: Editor | null = null;
export const windowEditor = () => currentEditor;

let flushCurrent: (() => Promise<void>) | null = null;
/** Writes the shown document's typed text now and waits for a save already under way. */
export const flushEditorSave = () => flushCurrent?.() ?? Promise.resolve();
/** Puts the caret in the text once the editor shows a document: where the writer goes after opening one. */
export function focusText(): void {
  focusWhenReady(() => {
    const ed = currentEditor;
    if (!ed || ed.isDestroyed || ed.view.dom.closest('[hidden]')) return null;
    return ed.view.dom as HTMLElement;
  });
}

/** A document that ends with a picture or a rule gets its trailing paragraph when it is loaded. */
function withTrailingParagraph(doc: PMNode): PMNode {
  if (doc.lastChild?.type.name === 'paragraph') return doc;
  return doc.copy(doc.content.append(Fragment.from(doc.type.schema.nodes.paragraph.create())));
}

/** A flag with listeners: the save state lives outside the editor's render, so a keystroke redraws only its label. */
function savedFlag() {
  let value = true;
  const listeners = new Set<() => void>();
  return {
    get: () => value,
    set(next: boolean) {
      if (next === value) return;
      value = next;
      for (const l of listeners) l();
    },
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

function SaveState({ flag }: { flag: ReturnType<typeof savedFlag> }) {
  const saved = useSyncExternalStore(flag.subscribe, flag.get);
  return (
    <span className="save-state" data-testid="save-state" aria-live="polite">
      {saved ? 'Saved' : 'Saving…'}
    </span>
  );
}

type ScrollCause = 'typing' | 'selection';

export function SceneEditor({ typewriter }: { typewriter: boolean }) {
  const rail = useApp((s) => s.rail);
  const shownKey = useApp((s) => {
    const c = currentOf(s);
    return c ? `${c.kind}:${c.id}` : '';
  });
  const content = useApp((s) => currentOf(s)?.content ?? null);
  const title = useApp((s) => currentOf(s)?.title ?? '');
  const projectId = useApp((s) => s.currentProjectId);
  const folder = useApp((s) => s.filePath);
  const focusMode = useApp((s) => s.focusMode);
  const [flag] = useState(savedFlag);
  const setSaved = flag.set;

  // Editor-side state that must not re-render the view on every keystroke.
  const st = useRef({
    shown: null as Shown | null,
    loaded: '',
    inFlight: null as string | null,
    edits: 0,
    savedEdits: 0,
    timer: undefined as ReturnType<typeof setTimeout> | undefined,
    saving: null as Promise<void> | null,
    pointer: false,
    /** The stored text of a shown document that did not fit, kept as a copy before its first save. */
    misfit: null as { id: string; content: string } | null,
    frame: 0,
    /** ProseMirror asked to bring the selection into view; done in the next frame. */
    scrollWanted: false,
    /** Set while that deferred scroll runs, so ProseMirror does it itself. */
    scrolling: false,
    typewriterCause: null as ScrollCause | null,
    typewriter,
  });
  st.current.typewriter = typewriter;
  const splitRef = useRef<(named: boolean) => void>(() => {});

  const extensions = useMemo(
    () =>
      editorExtensions({
        pictureView: ReactNodeViewRenderer(PictureBlock),
        describeResolution: describePictureForPrint,
        onSplit: () => splitRef.current(false),
      }),
    [],
  );

  // The save under way is kept, so a flush can wait for it.
  const save = (ed: Editor) => {
    const run = saveNow(ed);
    st.current.saving = run;
    void run.finally(() => {
      if (st.current.saving === run) st.current.saving = null;
    });
    return run;
  };

  const saveNow = async (ed: Editor) => {
    const s = st.current;
    clearTimeout(s.timer);
    s.timer = undefined;
    const target = s.shown;
    if (!target) return;
    const json = ed.getJSON();
    const stored = JSON.stringify(json);
    const editsAt = s.edits;
    s.inFlight = stored;
    try {
      const app = getApp();
      if (s.misfit?.id === target.id) await keepMisfitCopy(target, s.misfit.content);
      if (s.misfit?.id === target.id) s.misfit = null;
      if (target.kind === 'scene') await app.patchScene(target.id, { content: stored, wordCount: sceneWords(json) });
      else if (target.kind === 'matter') await app.patchMatter(target.id, { content: stored });
      else await app.patchNote(target.id, { content: stored });
    } catch (e) {
      // The state stays at "Saving…" until a later save succeeds.
      console.warn('Could not save the document:', e);
      return;
    } finally {
      if (s.inFlight === stored) s.inFlight = null;
    }
    if (s.shown?.id !== target.id) return;
    s.loaded = stored;
    s.savedEdits = editsAt;
    if (s.edits === editsAt) setSaved(true);
  };

  /**
   * Scrolling reads the layout of the text, which in a long scene is costly to force in the middle of a
   * keystroke; in the next frame the layout is needed anyway. Reads come before the one write.
   */
  const scrollNextFrame = (view: EditorView) => {
    const s = st.current;
    if (s.frame) return;
    s.frame = requestAnimationFrame(() => {
      s.frame = 0;
      const { scrollWanted, typewriterCause } = s;
      s.scrollWanted = false;
      s.typewriterCause = null;
      if (view.isDestroyed) return;
      if (scrollWanted) {
        s.scrolling = true;
        try {
          (view as unknown as { scrollToSelection(): void }).scrollToSelection();
        } finally {
          s.scrolling = false;
        }
      }
      if (typewriterCause && s.typewriter) typewriterScroll(view, typewriterCause);
    });
  };

  const onTransaction = (ed: Editor, tr: Transaction) => {
    const s = st.current;
    const typed = tr.docChanged && !tr.getMeta('preventUpdate');
    if (typed) {
      s.edits++;
      setSaved(false);
      clearTimeout(s.timer);
      s.timer = setTimeout(() => void save(ed), SAVE_DELAY_MS);
    }
    if (!s.typewriter || (!typed && (!tr.selectionSet || s.pointer))) return;
    // Typing and a selection change in one frame scroll once, held as tightly as typing is.
    s.typewriterCause = typed || s.typewriterCause === 'typing' ? 'typing' : 'selection';
    scrollNextFrame(ed.view);
  };

  // Made once: new props on a later render would make the editor reconfigure its view.
  const editorProps = useMemo(
    () => ({
      attributes: { spellcheck: 'false', class: 'prose-text', 'aria-label': 'Text', role: 'textbox', 'aria-multiline': 'true' },
      handleDOMEvents: {
        mousedown: () => {
          st.current.pointer = true;
          return false;
        },
        keydown: () => {
          st.current.pointer = false;
          return false;
        },
      },
      handleScrollToSelection: (view: EditorView) => {
        if (st.current.scrolling) return false;
        st.current.scrollWanted = true;
        scrollNextFrame(view);
        return true;
      },
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const editor = useEditor({
    extensions,
    immediatelyRender: true,
    shouldRerenderOnTransaction: false,
    editorProps,
    onTransaction: ({ editor: ed, transaction }) => onTransaction(ed, transaction),
  });

  const shownIdOf = () => st.current.shown?.id ?? '';

  /** Loads a document without counting an edit; a fresh load also starts a new undo history. */
  const load = (ed: Editor, stored: string, fresh: boolean) => {
    const { doc, fitted } = loadDocument(ed.schema, stored);
    if (fresh) {
      ed.view.updateState(EditorState.create({ doc: withTrailingParagraph(doc), plugins: ed.state.plugins }));
    } else {
      ed.commands.setContent(doc.toJSON(), { emitUpdate: false });
    }
    if (!fitted) getApp().setNotice(MISFIT_NOTICE);
    st.current.misfit = fitted ? null : { id: shownIdOf(), content: stored };
  };

  // Following the store: a switch flushes the pending save to the document being left.
  useEffect(() => {
    if (!editor) return;
    const s = st.current;
    const sep = shownKey.indexOf(':');
    const target: Shown | null = shownKey ? { kind: shownKey.slice(0, sep) as DocumentKind, id: shownKey.slice(sep + 1) } : null;
    if (!target || !s.shown || s.shown.id !== target.id) {
      if (s.timer !== undefined) void save(editor);
      s.shown = target;
      s.misfit = null;
      if (!target || content === null) return;
      load(editor, content, true);
      s.loaded = content;
      s.savedEdits = s.edits;
      setSaved(true);
      return;
    }
    if (content === null || content === s.loaded || content === s.inFlight || s.edits !== s.savedEdits) return;
    load(editor, content, false);
    s.loaded = content;
    setSaved(true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, shownKey, content]);
  useSearchHighlight(editor, shownKey.slice(shownKey.indexOf(':') + 1), content);

  // The window's current editor; a save still waiting goes out when the editor leaves the screen.
  useEffect(() => {
    if (!editor) return;
    currentEditor = editor;
    const flush = async () => {
      if (st.current.timer !== undefined) await save(editor);
      else await st.current.saving;
    };
    flushCurrent = flush;
    registerPendingSave(flush);
    // Ctrl+Z goes to the store's undo once the editor has no undo steps of its own.
    registerEditorUndo(() => undoDepth(editor.state));
    // A project save, switch or close writes the waiting typing out too.
    const unregisterFlush = registerPendingWrite(flush);
    return () => {
      unregisterFlush();
      if (flushCurrent === flush) flushCurrent = null;
      if (currentEditor === editor) {
        currentEditor = null;
        registerEditorUndo(null);
        registerPendingSave(null);
      }
      if (st.current.timer !== undefined) void save(editor);
      cancelAnimationFrame(st.current.frame);
      st.current.frame = 0;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  // Entering or leaving focus mode hands the keyboard back to the text, caret where it was; otherwise
  // letters go to the button that was pressed and Space would toggle the mode again.
  const focusModeWas = useRef(focusMode);
  useEffect(() => {
    if (focusModeWas.current === focusMode) return;
    focusModeWas.current = focusMode;
    if (!editor || !st.current.shown) return;
    requestAnimationFrame(() => {
      if (!editor.isDestroyed) editor.commands.focus(undefined, { scrollIntoView: false });
    });
  }, [editor, focusMode]);

  const split = async (named: boolean) => {
    const s = st.current;
    if (!editor || s.shown?.kind !== 'scene') return;
    const { from, to } = editor.state.selection;
    const newTitle = named ? selectionTitle(editor.state.doc, from, to) : '';
    const [first, second] = cutDocument(editor.state.doc, named ? to : from);
    if (!hasText(first) || !hasText(second)) {
      getApp().setNotice(SPLIT_NOTICE);
      return;
    }
    clearTimeout(s.timer);
    s.timer = undefined;
    const firstJson = first.toJSON();
    const secondJson = second.toJSON();
    const firstStored = JSON.stringify(firstJson);
    editor.view.updateState(EditorState.create({ doc: withTrailingParagraph(first), plugins: editor.state.plugins }));
    s.loaded = firstStored;
    s.savedEdits = s.edits;
    setSaved(true);
    await getApp().splitScene(
      s.shown.id,
      { content: firstStored, wordCount: sceneWords(firstJson) },
      { title: newTitle, content: JSON.stringify(secondJson), wordCount: sceneWords(secondJson) },
    );
  };
  splitRef.current = (named) => void split(named);

  const insertPicture = async () => {
    const app = getApp();
    if (!editor || !app.currentProjectId) return;
    if (!app.filePath) {
      app.setNotice(NO_FOLDER_NOTICE);
      return;
    }
    try {
      const path = await choosePictureFile();
      if (!path) return;
      const name = await importPicture(app.currentProjectId, app.filePath, path);
      editor.chain().focus().insertBundleImage({ name }).run();
    } catch (e) {
      app.setNotice(e instanceof Error ? e.message : String(e));
    }
  };

  const kind = shownKey ? (shownKey.slice(0, shownKey.indexOf(':')) as DocumentKind) : null;
  const pictureContext = useMemo(() => ({ projectId, folder, kind: kind ?? 'scene' }), [projectId, folder, kind]);

  return (
    <div className={`scene-editor${typewriter ? ' typewriter' : ''}`} data-testid="scene-editor">
      {kind ? (
        <div className="editor-head" role="group" aria-label="Document">
          <h2 className="editor-title">
            <Title title={title} kind={kind ?? 'scene'} />
          </h2>
          {kind !== 'scene' && <span className="not-counted">not counted</span>}
          <span className="editor-head-gap" />
          <button type="button" className="ui-icon-btn ui-icon-btn-sm" title="Insert an image" aria-label="Insert an image" onClick={() => void insertPicture()}>
            <ImagePlus size={15} aria-hidden />
          </button>
          {kind === 'scene' && (
            <button
              type="button"
              className="ui-icon-btn ui-icon-btn-sm"
              title="Split the scene at the cursor (Ctrl+Shift+Enter)"
              aria-label="Split the scene at the cursor"
              onClick={() => void split(false)}
            >
              <Scissors size={15} aria-hidden />
            </button>
          )}
          <button
            type="button"
            className="ui-icon-btn ui-icon-btn-sm"
            title={focusMode ? 'Leave focus mode' : 'Focus mode'}
            aria-label={focusMode ? 'Leave focus mode' : 'Enter focus mode'}
            onClick={() => getApp().setFocusMode(!focusMode)}
          >
            {focusMode ? <Minimize2 size={15} aria-hidden /> : <Maximize2 size={15} aria-hidden />}
          </button>
          <SaveState flag={flag} />
        </div>
      ) : (
        <p className="panel-empty">{rail === 'research' ? 'Pick a note, or make one.' : 'Nothing selected.'}</p>
      )}
      <PictureContext.Provider value={pictureContext}>
        <div className="prose-column" hidden={!kind}>
          <EditorContent editor={editor} />
        </div>
      </PictureContext.Provider>
      {editor && kind && <SelectionToolbar editor={editor} canSplit={kind === 'scene'} onSplitNamed={() => void split(true)} />}
    </div>
  );
}
