// The main window: rail, three resizable panels, notice and status lines, focus mode.
import { useEffect, useRef, useState } from 'react';
import { Minimize2 } from 'lucide-react';
import { desktop, isDesktop } from '../desktop';
import { getApp, findScene, useApp } from '../store';
import type { Appearance } from '../store/prefs';
import { SprintBar, SprintClock, SprintEndDialog } from '../stats/SprintBar';
import { PanelGroup } from '../ui/panels';
import { entityColorVariables } from '../bible/entityColours';
import { InspectorTabs } from './InspectorTabs';
import { NavigationRail } from './NavigationRail';
import { NoticeLine } from './NoticeLine';
import { RailPlaceholder } from './placeholders';
import { Binder } from '../binder/Binder';
import { SceneEditor } from '../editor/SceneEditor';
import { StatusLine } from './StatusLine';
import { SearchPanel } from '../search/SearchPanel';
import { Corkboard } from '../planning/Corkboard';
import { Outline } from '../planning/Outline';
import { NoteList } from '../notes/NoteList';
import { TimelineFilters } from '../timeline/TimelineFilters';
import { TimelinePage } from '../timeline/TimelinePage';
import { CompileView } from '../compile/CompileView';
import { InTheBookSidebar, IncludeSidebar } from '../compile/ChapterChoices';
import { PrintPanel } from '../print/PrintPanel';
import { PrintSetup } from '../print/PrintSetup';
import { EbookView } from '../ebook/EbookView';
import { BookStyleEditor } from '../ebook/BookStyleEditor';

type CentreView = 'editor' | 'corkboard' | 'outline';

const leftTitles: Record<string, string> = {
  characters: 'Characters',
  locations: 'Locations',
  items: 'Items',
  factions: 'Factions',
  lore: 'Lore',
  timeline: 'Timeline filters',
  research: 'Notes',
  search: 'Search',
  spelling: 'Spelling',
  compile: 'Chapters to compile',
  formatter: 'Book content',
  print: 'Book content',
};

function WritingArea({ typewriter }: { typewriter: boolean }) {
  const [view, setView] = useState<CentreView>('editor');
  const words = useApp((s) => findScene(s.manuscript, s.selectedSceneId)?.wordCount ?? 0);
  const area = useRef<HTMLDivElement>(null);
  const choose = (v: CentreView) => {
    setView(v);
    if (v !== 'editor') area.current?.scrollTo({ top: 0 });
  };
  return (
    <div className="writing-area" ref={area}>
      <div className="writing-head" role="group" aria-label="Writing area">
        <div className="view-switch" role="group" aria-label="View">
          {(['editor', 'corkboard', 'outline'] as const).map((v) => (
            <button key={v} className={`ui-chip-btn${view === v ? ' ui-btn-on' : ''}`} aria-pressed={view === v} onClick={() => choose(v)}>
              {v === 'editor' ? 'Editor' : v === 'corkboard' ? 'Corkboard' : 'Outline'}
            </button>
          ))}
        </div>
        <span className="word-count">{words.toLocaleString()} words</span>
      </div>
      {view === 'editor' ? <SceneEditor typewriter={typewriter} /> : view === 'corkboard' ? <Corkboard /> : <Outline />}
    </div>
  );
}

function Centre({ rail, typewriter }: { rail: string; typewriter: boolean }) {
  if (['manuscript', 'research', 'search', 'spelling'].includes(rail)) return <WritingArea typewriter={typewriter} />;
  if (rail === 'timeline') return <TimelinePage />;
  if (rail === 'compile') return <CompileView />;
  if (rail === 'print') return <PrintPanel />;
  if (rail === 'formatter') return <EbookView />;
  return <RailPlaceholder what={leftTitles[rail] ?? rail} />;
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

  // On the desktop focus mode fills the screen; leaving it always ends full screen. The window's own
  // state at start is left alone.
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

  const left =
    rail === 'manuscript' ? (
      <Binder onNewProject={onNewProject} />
    ) : rail === 'search' ? (
      <SearchPanel />
    ) : rail === 'research' ? (
      <NoteList />
    ) : rail === 'timeline' ? (
      <TimelineFilters />
    ) : rail === 'compile' ? (
      <IncludeSidebar />
    ) : rail === 'print' || rail === 'formatter' ? (
      <InTheBookSidebar />
    ) : (
      <RailPlaceholder what={leftTitles[rail] ?? rail} />
    );
  const right =
    rail === 'print' ? (
      <PrintSetup />
    ) : rail === 'formatter' ? (
      <BookStyleEditor />
    ) : (
      <InspectorTabs appearance={appearance} onAppearance={onAppearance} />
    );

  return (
    <div className={`main-layout${focusMode ? ' focus-mode' : ''}`} data-testid="main-layout" style={chromeVars}>
      <div className={`side ${chrome}`} inert={focusMode}>
        <NavigationRail />
      </div>
      <PanelGroup
        className="panels"
        panels={[
          { id: 'left', defaultSize: 20, minSize: 12, maxSize: 32, collapsible: true, className: `side ${chrome}`, content: <nav inert={focusMode} className="panel-fill" aria-label="Project">{left}</nav> },
          {
            id: 'center',
            defaultSize: 56,
            minSize: 30,
            className: `centre ${editor}`,
            content: (
              <main className="panel-fill" style={editorVars} data-mentions={appearance.mentions}>
                <h1 className="sr-only">{projectTitle}</h1>
                <Centre rail={rail} typewriter={appearance.typewriter} />
              </main>
            ),
          },
          {
            id: 'right',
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
      {hasNotice && (
        <div className={chrome}>
          <NoticeLine />
        </div>
      )}
      {isDesktop && (
        <div className={chrome}>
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
