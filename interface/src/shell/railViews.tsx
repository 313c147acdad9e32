// What each rail shows in the three panels: one row per rail. The right panel is the inspector unless a
// rail brings its own.
import type { ReactNode } from 'react';
import type { Appearance } from '../store';
import { Binder } from '../binder/Binder';
import { typeOfRail } from '../bible/entries';
import { EntryList } from '../bible/EntryList';
import { EntryPage } from '../bible/EntryPage';
import { InTheBookSidebar, IncludeSidebar } from '../compile/ChapterChoices';
import { CompileView } from '../export/CompileView';
import { BookStyleEditor } from '../ebook/BookStyleEditor';
import { ReaderPreview } from '../ebook/ReaderPreview';
import { EbookView } from '../export/EbookView';
import { MatterList } from '../matter/MatterList';
import { NoteList } from '../notes/NoteList';
import { PrintPanel } from '../print/PrintPanel';
import { PrintSetup } from '../print/PrintSetup';
import { SearchPanel } from '../search/SearchPanel';
import { SpellingPanel } from '../spell/SpellingPanel';
import { TimelineFilters } from '../timeline/TimelineFilters';
import { TimelinePage } from '../timeline/TimelinePage';
import { InspectorTabs } from './InspectorTabs';
import { ProjectSwitcher } from './ProjectSwitcher';
import { RailPlaceholder } from './placeholders';
import { WritingArea } from './WritingArea';

export interface RailContext {
  appearance: Appearance;
  onAppearance: (a: Appearance) => void;
  onNewProject: () => void;
}

interface RailView {
  left: (c: RailContext) => ReactNode;
  centre: (c: RailContext) => ReactNode;
  right?: (c: RailContext) => ReactNode;
}

const writing = (c: RailContext) => <WritingArea typewriter={c.appearance.typewriter} />;

const railViews: Record<string, RailView> = {
  manuscript: {
    left: (c) => <Binder switcher={(where) => <ProjectSwitcher {...where} onNewProject={c.onNewProject} />} matter={(where) => <MatterList {...where} />} />,
    centre: writing,
  },
  search: { left: () => <SearchPanel />, centre: writing },
  research: { left: () => <NoteList />, centre: writing },
  spelling: { left: () => <SpellingPanel />, centre: writing },
  timeline: { left: () => <TimelineFilters />, centre: () => <TimelinePage /> },
  compile: { left: () => <IncludeSidebar />, centre: () => <CompileView /> },
  formatter: { left: () => <InTheBookSidebar />, centre: () => <EbookView reader={(book) => <ReaderPreview {...book} />} />, right: () => <BookStyleEditor /> },
  print: { left: () => <InTheBookSidebar />, centre: () => <PrintPanel />, right: () => <PrintSetup /> },
};

/** The story bible's five rails share one view, told apart by their entry type. */
function viewOf(rail: string): RailView {
  const known = railViews[rail];
  if (known) return known;
  const type = typeOfRail(rail);
  if (type) return { left: () => <EntryList type={type} />, centre: () => <EntryPage type={type} /> };
  return { left: () => <RailPlaceholder what={rail} />, centre: () => <RailPlaceholder what={rail} /> };
}

const inspector = (c: RailContext) => <InspectorTabs appearance={c.appearance} onAppearance={c.onAppearance} />;

export function railPanels(rail: string, context: RailContext): { left: ReactNode; centre: ReactNode; right: ReactNode } {
  const view = viewOf(rail);
  return { left: view.left(context), centre: view.centre(context), right: (view.right ?? inspector)(context) };
}
