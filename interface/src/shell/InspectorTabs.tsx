import type { KeyboardEvent } from 'react';
import { X } from 'lucide-react';
import { ProgressPanel } from '../stats/ProgressPanel';
import { ProjectPanel } from '../project/ProjectPanel';
import { getApp, useApp, type Appearance, type Tab } from '../store';
import { SettingsTab } from './SettingsTab';
import { SceneInspector } from '../planning/SceneInspector';
import { MatterInspector } from '../matter/MatterInspector';
import { CopiesPanel, CopyButtons } from '../snapshots/CopiesPanel';
import { SceneFieldSettings } from '../planning/SceneFieldSettings';
import { SprintDialog } from '../stats/SprintDialog';
import { focusWhenReady } from '../ui/focus';
import { EntryCard } from '../bible/EntryCard';
import { EntryFinder } from '../bible/EntryFinder';

/** Closing a tab leaves the keyboard on the tab that takes its place, not on the page. */
function closeTab(id: string) {
  getApp().closeTab(id);
  focusWhenReady(() => document.querySelector<HTMLElement>('.tab-strip [role=tab][aria-selected=true]'));
}

/** Arrows move between tabs, as in any tab list; Delete closes a closable one. */
function onTabKey(e: KeyboardEvent<HTMLButtonElement>, tab: Tab, closable: boolean) {
  if (closable && (e.key === 'Delete' || e.key === 'Backspace')) {
    e.preventDefault();
    closeTab(tab.id);
    return;
  }
  const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
  if (!step) return;
  e.preventDefault();
  const tabs = [...(e.currentTarget.parentElement?.querySelectorAll<HTMLElement>('[role=tab]') ?? [])];
  const next = tabs[(tabs.indexOf(e.currentTarget) + step + tabs.length) % tabs.length];
  next?.focus();
  next?.click();
}

export function InspectorTabs({ appearance, onAppearance }: { appearance: Appearance; onAppearance: (a: Appearance) => void }) {
  const tabs = useApp((s) => s.tabs);
  const activeTabId = useApp((s) => s.activeTabId);
  // An entry's tab shows the entry's name as it stands now: after a rename, an undo, a name typed elsewhere.
  const entities = useApp((s) => s.entities);
  const labelOf = (t: (typeof tabs)[number]) => (t.kind === 'entity' ? (entities.find((e) => e.id === t.entityId)?.name ?? t.label) : t.label);
  const active = tabs.find((t) => t.id === activeTabId);
  return (
    <div className="inspector">
      <div className="tab-strip">
        <div className="tab-list" role="tablist" aria-label="Inspector">
        {tabs.map((t) => {
          const closable = t.kind !== 'scene';
          const label = labelOf(t);
          const selected = t.id === activeTabId;
          return (
            // The tab list may hold only tabs, so a tab's close mark lives inside it and Delete closes it from
            // the keyboard.
            <button
              key={t.id}
              role="tab"
              id={`tab-${t.id}`}
              aria-selected={selected}
              aria-controls="inspector-panel"
              tabIndex={selected ? 0 : -1}
              aria-keyshortcuts={closable ? 'Delete' : undefined}
              className={`tab${selected ? ' active' : ''}`}
              onClick={() => getApp().selectTab(t.id)}
              onKeyDown={(e) => onTabKey(e, t, closable)}
            >
              <span className="tab-label">{label}</span>
              {closable && (
                <span
                  className="tab-close"
                  aria-hidden
                  title={`Close ${label}`}
                  onClick={(e) => {
                    e.stopPropagation();
                    closeTab(t.id);
                  }}
                >
                  <X size={12} />
                </span>
              )}
            </button>
          );
        })}
        </div>
        <EntryFinder />
      </div>
      <div className="tab-content" role="tabpanel" id="inspector-panel" aria-labelledby={active ? `tab-${active.id}` : undefined}>{active ? <TabContent tab={active} appearance={appearance} onAppearance={onAppearance} /> : <p className="panel-empty">No panel open.</p>}</div>
    </div>
  );
}

function TabContent({ tab, appearance, onAppearance }: { tab: Tab; appearance: Appearance; onAppearance: (a: Appearance) => void }) {
  switch (tab.kind) {
    case 'scene':
      return <SceneOrPage />;
    case 'copies':
      return <CopiesPanel />;
    case 'progress':
      return <ProgressPanel />;
    case 'entity':
      return <EntryCard id={tab.entityId ?? ''} />;
    case 'settings':
      return <SettingsTab appearance={appearance} onChange={onAppearance} />;
    case 'project':
      return <ProjectPanel sceneFields={<SceneFieldSettings />} />;
    default:
      return <p className="panel-empty">{tab.label}</p>;
  }
}

/** Outside the research rail a selected matter page has the scene tab to itself. */
function SceneOrPage() {
  const page = useApp((s) => s.rail !== 'research' && s.selectedMatterId !== null);
  return page ? <MatterInspector copies={<CopyButtons />} /> : <SceneInspector copies={<CopyButtons />} sprintDialog={(onClose) => <SprintDialog onClose={onClose} />} />;
}
