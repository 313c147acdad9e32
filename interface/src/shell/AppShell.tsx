// The window's content: "Opening project…" while loading, then the start screen or the main layout.
import { useEffect, useState } from 'react';
import { logStartupTimings, removeSplash } from '../boot/splash';
import { setErrorScreenSave } from '../boot/ErrorScreen';
import { desktop, isDesktop } from '../desktop';
import { projectCommands, projectCommandsReady } from '../project/commands';
import { CloseAppDialog, closeWindow } from '../project/CloseAppDialog';
import { MissingFolderDialog } from '../project/MissingFolderDialog';
import { installProjectCommands } from '../project/actions';
import { followProjectActivation, useMissingFolder } from '../project/activation';
import { ConfirmHost } from '../project/ConfirmHost';
import { flushAll, followUnsavedChanges } from '../project/folder';
import { getApp, useApp } from '../store';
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

let loadStarted = false;

export function AppShell() {
  const loading = useApp((s) => s.loading);
  const currentProjectId = useApp((s) => s.currentProjectId);
  const [appearance, setAppearance] = useAppearance();
  const [newProject, setNewProject] = useState(false);
  const [closing, setClosing] = useState(false);
  const [missing, dismissMissing] = useMissingFolder();
  useShortcuts();

  useEffect(() => {
    setErrorScreenSave(async () => {
      await getApp().flushStyles();
      return getApp().filePath ? projectCommands().save() : projectCommands().saveAs();
    });
    if (loadStarted) return;
    loadStarted = true;
    installProjectCommands();
    followUnsavedChanges();
    followProjectActivation();
    // A failing load is left to the unhandled-rejection report; the splash deadline still runs.
    void getApp().load();
  }, []);

  useEffect(() => {
    if (loading) return;
    logStartupTimings();
    removeSplash();
  }, [loading]);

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
      .onCloseRequested(async () => {
        // An edit still waiting for its write counts as unsaved work.
        await flushAll();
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
        {missing && <MissingFolderDialog path={missing.path} projectId={missing.projectId} onClose={dismissMissing} />}
        <ConfirmHost />
      </div>
    </>
  );
}
