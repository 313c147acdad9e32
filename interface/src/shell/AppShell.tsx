// The window's content: "Opening project…" while loading, then the start screen or the main layout.
import { useEffect, useState } from 'react';
import { logStartupTimings, removeSplash } from '../boot/splash';
import { setErrorScreenSave } from '../boot/ErrorScreen';
import { desktop, isDesktop, joinPath } from '../desktop';
import { projectCommands, projectCommandsReady } from '../project/commands';
import { CloseAppDialog, closeWindow } from '../project/CloseAppDialog';
import { MissingFolderDialog } from '../project/MissingFolderDialog';
import { reconcilePictures } from '../pictures/store';
import { appStore, getApp, useApp } from '../store';
import { readProjectPaths } from '../store/prefs';
import { useAppearance } from './appearance';
import { MainLayout } from './MainLayout';
import { NewProjectDialog } from './NewProjectDialog';
import { NoticeLine } from './NoticeLine';
import { useShortcuts } from './shortcuts';
import { StartScreen } from './StartScreen';
import './shell.css';

declare global {
  interface Window {
    /** Set by end-to-end tests to exercise the error screen. */
    __TESSALIND_CRASH_ON_RENDER__?: boolean;
  }
}

export const AUTOSAVE_MS = 120000;
/** Pictures of a folder and of the database are brought into agreement this long after it opens. */
export const RECONCILE_DELAY_MS = 5000;

let loadStarted = false;

export function AppShell() {
  const loading = useApp((s) => s.loading);
  const currentProjectId = useApp((s) => s.currentProjectId);
  const [appearance, setAppearance] = useAppearance();
  const [newProject, setNewProject] = useState(false);
  const [closing, setClosing] = useState(false);
  const [missing, setMissing] = useState<{ path: string; projectId: string } | null>(null);
  useShortcuts();

  useEffect(() => {
    setErrorScreenSave(async () => {
      await getApp().flushStyles();
      return getApp().filePath ? projectCommands().save() : projectCommands().saveAs();
    });
    if (loadStarted) return;
    loadStarted = true;
    // A failing load is left to the unhandled-rejection report; the splash deadline still runs.
    void getApp().load();
  }, []);

  useEffect(() => {
    if (loading) return;
    logStartupTimings();
    removeSplash();
  }, [loading]);

  // Each newly current project starts from its remembered folder, unchanged since it was saved; on
  // the desktop a folder that no longer holds project.json is forgotten and the writer is told.
  useEffect(() => {
    const folder = currentProjectId ? (readProjectPaths()[currentProjectId] ?? null) : null;
    appStore.setState({ filePath: folder, dirty: false });
    setMissing(null);
    if (!isDesktop || !folder || !currentProjectId) return;
    let current = true;
    let reconcile: ReturnType<typeof setTimeout> | undefined;
    const projectId = currentProjectId;
    desktop.fs
      .exists(joinPath(folder, 'project.json'))
      .catch(() => false)
      .then((there) => {
        if (!current) return;
        if (there) {
          reconcile = setTimeout(() => {
            reconcilePictures(projectId, folder).catch((e: unknown) => console.warn('Could not reconcile pictures:', e));
          }, RECONCILE_DELAY_MS);
          return;
        }
        appStore.setState({ filePath: null, dirty: true });
        setMissing({ path: folder, projectId });
      });
    return () => {
      current = false;
      clearTimeout(reconcile);
    };
  }, [currentProjectId]);

  // Desktop only: autosave and the close guard.
  useEffect(() => {
    if (!isDesktop) return;
    const timer = setInterval(() => {
      const { dirty, filePath } = getApp();
      // Only a project with a folder is written; a failure shows as the notice, success says nothing.
      if (dirty && filePath && projectCommandsReady()) {
        projectCommands()
          .writeProjectFolder(filePath)
          .catch((e: unknown) => getApp().setNotice(e instanceof Error ? e.message : String(e)));
      }
    }, AUTOSAVE_MS);
    let unlisten: (() => void) | undefined;
    let gone = false;
    void desktop.window
      .onCloseRequested(() => {
        const app = getApp();
        const provisional = app.projects.find((p) => p.id === app.currentProjectId)?.provisional;
        if (app.dirty || provisional) setClosing(true);
        else void closeWindow();
      })
      .then((u) => (gone ? u() : (unlisten = u)));
    return () => {
      gone = true;
      clearInterval(timer);
      unlisten?.();
    };
  }, []);

  if (window.__TESSALIND_CRASH_ON_RENDER__) throw new Error('Forced drawing failure');

  const chrome = `theme-${appearance.chrome}`;
  let screen;
  if (loading) {
    screen = (
      <div className={`opening ${chrome}`} data-testid="opening">
        Opening project…
      </div>
    );
  } else if (!currentProjectId) {
    screen = (
      <>
        <StartScreen onNewProject={() => setNewProject(true)} />
        <div className="theme-ink">
          <NoticeLine />
        </div>
      </>
    );
  } else {
    screen = <MainLayout appearance={appearance} onAppearance={setAppearance} onNewProject={() => setNewProject(true)} />;
  }
  return (
    <>
      {screen}
      <div className={currentProjectId ? chrome : 'theme-ink'}>
        {newProject && <NewProjectDialog onClose={() => setNewProject(false)} />}
        {closing && <CloseAppDialog onCancel={() => setClosing(false)} />}
        {missing && <MissingFolderDialog path={missing.path} projectId={missing.projectId} onClose={() => setMissing(null)} />}
      </div>
    </>
  );
}
