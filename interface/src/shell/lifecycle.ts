// The shell's long-lived duties: starting the first load once, taking the splash away when it ends, and on
// the desktop the autosave timer and the close guard.
import { useEffect } from 'react';
import { logStartupTimings, removeSplash } from '../boot/splash';
import { setErrorScreenSave } from '../boot/ErrorScreen';
import { desktop, isDesktop } from '../desktop';
import { projectCommands, projectCommandsReady } from '../project/commands';
import { closeWindow } from '../project/CloseAppDialog';
import { installProjectCommands } from '../project/actions';
import { followProjectActivation } from '../project/activation';
import { flushAll, followUnsavedChanges, setUnsavedChanges } from '../project/folder';
import { getApp } from '../store';
import { failureNotice } from '../text/failure';
import { sendPendingWritesOnLeaving } from '../db/pending';
import { loadWithLastPageTexts } from '../app/liveTexts';

export const AUTOSAVE_MS = 120000;

let loadStarted = false;

/** The first load, started once per page, and the splash removed when loading ends. */
export function useStartup(loading: boolean) {
  useEffect(() => {
    setErrorScreenSave(async () => {
      await getApp().flushStyles();
      return getApp().filePath ? projectCommands().save() : projectCommands().saveAs();
    });
    if (loadStarted) return;
    loadStarted = true;
    sendPendingWritesOnLeaving(window, () => getApp().currentProjectId);
    installProjectCommands();
    followUnsavedChanges();
    followProjectActivation();
    // Texts the last page could not store go in first, so the writer sees them; the projects they went
    // into then have unsaved changes, and the open one shows it. A failing load is left to the
    // unhandled-rejection report; the splash deadline still runs.
    void loadWithLastPageTexts(getApp, (id) => setUnsavedChanges(id, true));
  }, []);

  useEffect(() => {
    if (loading) return;
    logStartupTimings();
    removeSplash();
  }, [loading]);
}

/** Desktop only: autosave every two minutes, and a close that asks first when work is unsaved. */
export function useDesktopGuards(askBeforeClosing: () => void) {
  useEffect(() => {
    if (!isDesktop) return;
    const timer = setInterval(() => {
      const { dirty, filePath } = getApp();
      // Only a project with a folder is written; a failure shows as the notice, success says nothing.
      if (dirty && filePath && projectCommandsReady()) {
        projectCommands()
          .writeProjectFolder(filePath)
          .catch((e: unknown) => getApp().setNotice(failureNotice(e)));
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
        if (app.dirty || provisional) askBeforeClosing();
        else void closeWindow();
      })
      .then((u) => (gone ? u() : (unlisten = u)));
    return () => {
      gone = true;
      clearInterval(timer);
      unlisten?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}
