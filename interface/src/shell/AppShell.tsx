// The window's content: "Opening project…" while loading, then the start screen or the main layout.
import { useState } from 'react';
import { failDrawingWhenAsked } from '../boot/testHooks';
import { CloseAppDialog } from '../project/CloseAppDialog';
import { MissingFolderDialog } from '../project/MissingFolderDialog';
import { useMissingFolder } from '../project/activation';
import { ConfirmHost } from '../project/ConfirmHost';
import { useApp } from '../store';
import { ImportBar } from '../project/ImportBar';
import { useAppearance } from './appearance';
import { useDesktopGuards, useStartup } from './lifecycle';
import { MainLayout } from './MainLayout';
import { NewProjectDialog } from './NewProjectDialog';
import { NoticeLine } from './NoticeLine';
import { useShortcuts } from './shortcuts';
import { StartScreen } from './StartScreen';
import './shell.css';

export function AppShell() {
  const loading = useApp((s) => s.loading);
  const currentProjectId = useApp((s) => s.currentProjectId);
  const [appearance, setAppearance] = useAppearance();
  const [newProject, setNewProject] = useState(false);
  const [closing, setClosing] = useState(false);
  const [missing, dismissMissing] = useMissingFolder();
  useShortcuts();
  useStartup(loading);
  useDesktopGuards(() => setClosing(true));

  failDrawingWhenAsked();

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
    screen = (
      <div className="shell-column">
        <div className={chrome}>
          <ImportBar />
        </div>
        <MainLayout appearance={appearance} onAppearance={setAppearance} onNewProject={() => setNewProject(true)} />
      </div>
    );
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
