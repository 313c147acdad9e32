import {
  BookOpen,
  CalendarRange,
  FileOutput,
  FolderOpen,
  Gem,
  MapPin,
  NotebookPen,
  Printer,
  Save,
  ScrollText,
  Search,
  Settings,
  Shield,
  SpellCheck,
  Tablet,
  Undo2,
  Users,
  type LucideIcon,
} from 'lucide-react';
import { isDesktop } from '../desktop';
import { projectCommands } from '../project/commands';
import { getApp, useApp } from '../store';
import { openPanelTab } from './ProjectSwitcher';

const views: [string, string, LucideIcon][] = [
  ['manuscript', 'Manuscript', BookOpen],
  ['characters', 'Characters', Users],
  ['locations', 'Locations', MapPin],
  ['items', 'Items', Gem],
  ['factions', 'Factions', Shield],
  ['lore', 'Lore', ScrollText],
  ['timeline', 'Timeline', CalendarRange],
  ['research', 'Research', NotebookPen],
  ['search', 'Search', Search],
];

const tools: [string, string, LucideIcon][] = [
  ['compile', 'Compile', FileOutput],
  ['formatter', 'Ebook Formatting', Tablet],
  ['print', 'Print Formatting', Printer],
  ['spelling', 'Spelling', SpellCheck],
];

export function NavigationRail() {
  const rail = useApp((s) => s.rail);
  const canUndo = useApp((s) => s.undoStack.length > 0);
  const railButton = ([id, label, Icon]: [string, string, LucideIcon]) => (
    <button
      key={id}
      className={`ui-icon-btn rail-btn${rail === id ? ' selected' : ''}`}
      title={label}
      aria-label={label}
      aria-pressed={rail === id}
      onClick={() => getApp().setRail(id)}
    >
      <Icon size={18} aria-hidden />
    </button>
  );
  return (
    <nav className="rail" aria-label="Views">
      {views.map(railButton)}
      <div className="rail-gap" />
      <button
        className="ui-icon-btn rail-btn"
        title={canUndo ? 'Undo (Ctrl+Z)' : 'Nothing to undo'}
        aria-label={canUndo ? 'Undo (Ctrl+Z)' : 'Nothing to undo'}
        disabled={!canUndo}
        onClick={() => void getApp().undo()}
      >
        <Undo2 size={18} aria-hidden />
      </button>
      {isDesktop && (
        <>
          <button className="ui-icon-btn rail-btn" title="Save as…" aria-label="Save as…" onClick={() => void projectCommands().saveAs()}>
            <Save size={18} aria-hidden />
          </button>
          <button className="ui-icon-btn rail-btn" title="Open" aria-label="Open" onClick={() => void projectCommands().openProjectFolder()}>
            <FolderOpen size={18} aria-hidden />
          </button>
        </>
      )}
      {tools.map(railButton)}
      <div className="rail-divider" />
      <button className="ui-icon-btn rail-btn" title="Settings" aria-label="Settings" onClick={() => openPanelTab('settings')}>
        <Settings size={18} aria-hidden />
      </button>
    </nav>
  );
}
