// The main window: rail, three resizable panels, notice and status lines, focus mode.
import { useEffect, useRef } from 'react';
import { Minimize2 } from 'lucide-react';
import { desktop, isDesktop } from '../desktop';
import { getApp, useApp, type Appearance } from '../store';
import { SprintBar, SprintClock, SprintEndDialog } from '../stats/SprintBar';
import { PanelGroup } from '../ui/panels';
import { entityColorVariables } from '../bible/entityColours';
import { NavigationRail } from './NavigationRail';
import { NoticeLine } from './NoticeLine';
import { railPanels } from './railViews';
import { StatusLine } from './StatusLine';

/** On the desktop focus mode fills the screen; leaving it always ends full screen. The window's own state at start is left alone. */
function useFullScreenFocus(focusMode: boolean) {
  const wasFocus = useRef(focusMode);
  useEffect(() => {
    if (wasFocus.current === focusMode) return;
    wasFocus.current = focusMode;
    if (!isDesktop) return;
    const change = async () => {
      try {
        if (focusMode) {
          if (!(await desktop.window.isFullscreen())) await desktop.window.setFullscreen(true);
        } else await desktop.window.setFullscreen(false);
      } catch (e) {
        console.warn('Could not change full screen:', e);
      }
    };
    void change();
  }, [focusMode]);
}

export function MainLayout({
  appearance,
  onAppearance,
  onNewProject,
}: {
  appearance: Appearance;
  onAppearance: (a: Appearance) => void;
  onNewProject: () => void;
}) {
  const rail = useApp((s) => s.rail);
  const focusMode = useApp((s) => s.focusMode);
  const hasNotice = useApp((s) => s.notice !== null);
  const projectTitle = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId)?.title ?? 'Tessalind');
  const chrome = `theme-${appearance.chrome}`;
  const editor = `theme-${appearance.editor}`;
  const chromeVars = entityColorVariables(appearance.entityColors, appearance.chrome);
  const editorVars = entityColorVariables(appearance.entityColors, appearance.editor);

  useFullScreenFocus(focusMode);
  const { left, centre, right } = railPanels(rail, { appearance, onAppearance, onNewProject });

  return (
    <div className={`main-layout${focusMode ? ' focus-mode' : ''}`} data-testid="main-layout" style={chromeVars}>
      <div className="main-row">
        <div className={`side ${chrome}`} inert={focusMode}>
          <NavigationRail />
        </div>
        <PanelGroup
          className="panels"
          panels={[
            { id: 'left', defaultSize: 20, minSize: 12, maxSize: 32, collapsible: true, className: `side ${chrome}`, content: <nav inert={focusMode} className="panel-fill" aria-label="Project">{left}</nav> },
            {
              id: 'center',
              handleLabel: 'Resize the project panel',
              defaultSize: 56,
              minSize: 30,
              className: `centre ${editor}`,
              content: (
                <main className="panel-fill" style={editorVars} data-mentions={appearance.mentions}>
                  <h1 className="sr-only">{projectTitle}</h1>
                  {centre}
                </main>
              ),
            },
            {
              id: 'right',
              handleLabel: 'Resize the inspector',
              defaultSize: 24,
              minSize: 15,
              maxSize: 38,
              collapsible: true,
              className: `side ${chrome}`,
              content: (
                <aside inert={focusMode} className="panel-fill right-panel" aria-label="Inspector">
                  <SprintBar />
                  {right}
                </aside>
              ),
            },
          ]}
        />
      </div>
      {hasNotice && (
        <div className={chrome}>
          <NoticeLine />
        </div>
      )}
      {/* A line of its own under the panels: nothing they show ever sits beneath it. */}
      {isDesktop && (
        <div className={`status-bar side ${chrome}`} inert={focusMode}>
          <StatusLine />
        </div>
      )}
      {focusMode && (
        <div className={`focus-exit ${chrome}`}>
          <SprintClock />
          <button className="ui-btn ui-btn-outline" title="Leave focus mode (Esc)" aria-label="Leave focus mode" onClick={() => getApp().setFocusMode(false)}>
            <Minimize2 size={14} aria-hidden /> Exit focus
          </button>
        </div>
      )}
      <div className={chrome}>
        <SprintEndDialog />
      </div>
    </div>
  );
}
