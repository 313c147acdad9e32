// The window's content after start-up. It loads the open project once, then takes the splash away.
import { useEffect, useState } from 'react';
import { Info } from 'lucide-react';
import { logStartupTimings, removeSplash } from '../boot/splash';
import { AboutDialog } from '../about/AboutDialog';
import { useAppIdentity } from '../about/identity';
import { getApp, useApp } from '../store';

declare global {
  interface Window {
    /** Set by end-to-end tests to exercise the error screen. */
    __TESSALIND_CRASH_ON_RENDER__?: boolean;
  }
}

let loadStarted = false;

export function AppShell() {
  const loading = useApp((s) => s.loading);

  useEffect(() => {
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

  if (window.__TESSALIND_CRASH_ON_RENDER__) throw new Error('Forced drawing failure');
  return loading ? null : <Placeholder />;
}

function Placeholder() {
  const { name, version } = useAppIdentity();
  const project = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId));
  const [about, setAbout] = useState(false);
  return (
    <main className="placeholder" data-testid="placeholder">
      <img className="placeholder-mark" src="/splash-wordmark.webp" width={1200} height={275} alt={name} />
      <p>{project ? `Open project: ${project.title}` : 'No project yet.'}</p>
      <footer className="placeholder-footer">
        <span>
          {name} {version}
        </span>
        <button className="icon-button" title={`About ${name}`} aria-label={`About ${name}`} onClick={() => setAbout(true)}>
          <Info size={16} aria-hidden />
        </button>
      </footer>
      {about && <AboutDialog onClose={() => setAbout(false)} />}
    </main>
  );
}
