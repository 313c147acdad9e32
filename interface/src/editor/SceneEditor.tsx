// The centre editor: shows the current note, matter page or scene, saves 600 ms after typing pauses,
// splits scenes, places pictures and keeps the caret line near the middle of the view.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { EditorContent, ReactNodeViewRenderer, useEditor, type Editor } from '@tiptap/react';
import { Selection, type Transaction } from '@tiptap/pm/state';
import { undoDepth } from '@tiptap/pm/history';
import { Highlighter, ImagePlus, Maximize2, Minimize2, ScanSearch, Scissors } from 'lucide-react';
import { findById, findScene, getApp, useApp, type AppState } from '../store';
import { describePictureForPrint } from '../print/resolution';
import { registerEditorUndo } from '../ui/undoKeys';
import { registerPendingWrite } from '../db/pending';
import { useSearchHighlight } from '../search/useSearchHighlight';
import { choosePictureFile, importPicture, NO_FOLDER_NOTICE } from '../pictures/store';
import { autoLinkOn, currentTerms, mentionCandidates, openEntry, setHighlightAll, useHighlightAll } from '../bible/editorMentions';
import { linkMentions } from '../bible/mentions';
import { focusWhenReady } from '../ui/focus';
import { Title } from '../ui/titles';
import { cutDocument, hasText, sceneWords, selectionTitle } from './content';
import { editorExtensions } from './extensions';
import { releasingDragHandle } from './extensions/viewListeners';
import { rememberCaret, replaceDocument, useShownDocument } from './loading';
import { PictureBlock, PictureContext } from './PictureBlock';
import { useDocumentSaving, type DocumentKind, type Shown } from './saving';
import { useEditorScrolling } from './scrolling';
import { SelectionToolbar } from './Toolbar';
import './fonts.css';
import './editor.css';
import { failureNotice } from '../text/failure';

export { SAVE_DELAY_MS, type DocumentKind } from './saving';
export const SPLIT_NOTICE = 'Put the cursor where the new scene should start.';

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

/**
 * Takes the text out of the page just before the editor's own teardown, which redraws its view and reads
 * the page's selection: with the text still in the page, that read makes the browser lay out the whole view
 * being left. Rendered before the editor's content, so a remount (React's development checks) puts the text
 * back before the editor looks for it.
 */
function TextOutOnLeave({ editor }: { editor: Editor | null }) {
  const holder = useRef<ParentNode | null>(null);
  useLayoutEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const dom = editor.view.dom;
    if (holder.current && !dom.parentNode) holder.current.append(dom);
    return () => {
      holder.current = dom.parentNode;
      dom.remove();
    };
  }, [editor]);
  return null;
}

/** The editor the shell sends Ctrl+Z to while it has the focus and undo steps of its own. */
let currentEditor: Editor | null = null;
export const windowEditor = () => currentEditor;

/** Puts the caret in the text once the editor shows a document: where the writer goes after opening one. */
export function focusText(): void {
  focusWhenReady(() => {
    const ed = currentEditor;
    if (!ed || ed.isDestroyed || ed.view.dom.closest('[hidden]')) return null;
    return ed.view.dom as HTMLElement;
  });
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
  const autoLink = useApp((s) => s.autoLink);
  const highlightAll = useHighlightAll();
  const [flag] = useState(savedFlag);
  const setSaved = flag.set;
  const { session, save, typed, flush, markLoaded } = useDocumentSaving(setSaved);
  const scrolling = useEditorScrolling(typewriter);
  const splitRef = useRef<(named: boolean) => void>(() => {});

  const extensions = useMemo(
    () =>
      editorExtensions({
        pictureView: releasingDragHandle(ReactNodeViewRenderer(PictureBlock)),
        describeResolution: describePictureForPrint,
        onSplit: () => splitRef.current(false),
        mentionItems: mentionCandidates,
        mentionTerms: currentTerms,
        autoLink: autoLinkOn,
        onOpenMention: openEntry,
        onRefusedPaste: (message) => getApp().setNotice(message),
      }),
    [],
  );

  const onTransaction = (ed: Editor, tr: Transaction) => {
    const changed = tr.docChanged && !tr.getMeta('preventUpdate');
    if (changed) typed(ed);
    scrolling.afterTransaction(ed.view, tr, changed);
  };

  // Made once: new props on a later render would make the editor reconfigure its view.
  const editorProps = useMemo(
    () => ({
      attributes: { spellcheck: 'false', class: 'prose-text', 'aria-label': 'Text', role: 'textbox', 'aria-multiline': 'true' },
      ...scrolling.editorProps,
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  const editor = useEditor({
    extensions,
    immediatelyRender: true,
    shouldRerenderOnTransaction: false,
    // Nothing here listens for the framework's deletion events, which map every change after each keystroke.
    enableCoreExtensions: { delete: false },
    editorProps,
    onTransaction: ({ editor: ed, transaction }) => onTransaction(ed, transaction),
  });

  useShownDocument(editor, session, shownKey, content, save, setSaved);
  useSearchHighlight(editor, shownKey.slice(shownKey.indexOf(':') + 1), content);

  // The window's current editor; a save still waiting goes out when the editor leaves the screen.
  useEffect(() => {
    if (!editor) return;
    currentEditor = editor;
    const flushThis = () => flush(editor);
    // Ctrl+Z goes to the store's undo once the editor has no undo steps of its own.
    registerEditorUndo(() => undoDepth(editor.state));
    // A change to the same rows elsewhere, a project save, switch or close writes the waiting typing out first.
    // A page that goes keeps the text not yet stored for the next start, like every field's.
    const unregisterFlush = registerPendingWrite(flushThis, 'editor', () => {
      const s = session.current;
      if (!s.shown || s.misfit?.id === s.shown.id || (s.edits === s.savedEdits && s.inFlight === null)) return undefined;
      return { target: { kind: 'document', id: s.shown.id, key: s.shown.kind }, text: JSON.stringify(editor.getJSON()), base: s.loaded, sending: s.inFlight ?? undefined };
    });
    return () => {
      unregisterFlush();
      rememberCaret(editor, session.current.shown);
      if (currentEditor === editor) {
        currentEditor = null;
        registerEditorUndo(null);
      }
      if (session.current.timer !== undefined) void save(editor);
      scrolling.cancel();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);

  // Entering or leaving focus mode hands the keyboard back to the text, caret where it was; otherwise
  // letters go to the button that was pressed and Space would toggle the mode again.
  const focusModeWas = useRef(focusMode);
  useEffect(() => {
    if (focusModeWas.current === focusMode) return;
    focusModeWas.current = focusMode;
    if (!editor || !session.current.shown) return;
    requestAnimationFrame(() => {
      if (!editor.isDestroyed) editor.commands.focus(undefined, { scrollIntoView: false });
    });
  }, [editor, focusMode]);

  const split = async (named: boolean) => {
    const s = session.current;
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
    // The scene left keeps its caret at the cut; the new one opens at its first line with the caret there.
    const end = Selection.atEnd(first);
    replaceDocument(editor, first, { anchor: end.anchor, head: end.head });
    markLoaded(firstStored);
    s.focusOnOpen = true;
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
      app.setNotice(failureNotice(e));
    }
  };

  /** Links every known name in the shown document, then saves it at once. */
  const scanNames = async () => {
    if (!editor || !session.current.shown) return;
    const doc = linkMentions(editor.getJSON(), currentTerms());
    editor.commands.setContent(doc);
    await save(editor);
    getApp().setNotice('Scanned this scene for names.');
  };

  const kind = shownKey ? (shownKey.slice(0, shownKey.indexOf(':')) as DocumentKind) : null;
  const pictureContext = useMemo(() => ({ projectId, folder, kind: kind ?? 'scene' }), [projectId, folder, kind]);

  return (
    <div className={`scene-editor${typewriter ? ' typewriter' : ''}`} data-testid="scene-editor" data-mentions={highlightAll ? 'always' : undefined}>
      {kind ? (
        <div className="editor-head" role="group" aria-label="Document">
          <h2 className="editor-title">
            <Title title={title} kind={kind ?? 'scene'} />
          </h2>
          {kind !== 'scene' && <span className="not-counted">not counted</span>}
          <span className="editor-head-gap" />
          <button type="button" className="ui-icon-btn ui-icon-btn-sm" title="Find names in this scene" aria-label="Find names in this scene" onClick={() => void scanNames()}>
            <ScanSearch size={15} aria-hidden />
          </button>
          <button
            type="button"
            className={`ui-chip-btn${autoLink ? ' ui-btn-on' : ''}`}
            title={autoLink ? 'Auto-linking names' : 'Auto-linking off'}
            aria-label="Auto name linking"
            aria-pressed={autoLink}
            onClick={() => getApp().setAutoLink(!autoLink)}
          >
            Auto
          </button>
          <button
            type="button"
            className={`ui-icon-btn ui-icon-btn-sm${highlightAll ? ' ui-btn-on' : ''}`}
            title={highlightAll ? 'Hide mention highlights' : 'Show mention highlights'}
            aria-label="Toggle mention highlights"
            aria-pressed={highlightAll}
            onClick={() => setHighlightAll(!highlightAll)}
          >
            <Highlighter size={15} aria-hidden />
          </button>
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
          <TextOutOnLeave editor={editor} />
          <EditorContent editor={editor} />
        </div>
      </PictureContext.Provider>
      {editor && kind && <SelectionToolbar editor={editor} canSplit={kind === 'scene'} onSplitNamed={() => void split(true)} />}
    </div>
  );
}
