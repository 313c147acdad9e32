import { X } from 'lucide-react';
import { ProgressPanel } from '../stats/ProgressPanel';
import { ProjectPanel } from '../project/ProjectPanel';
import { getApp, useApp, type Tab } from '../store';
import type { Appearance } from '../store/prefs';
import { SettingsTab } from './SettingsTab';
import { SceneInspector } from '../planning/SceneInspector';
import { SceneFieldSettings } from '../planning/SceneFieldSettings';
import { MatterInspector } from '../matter/MatterInspector';
import { CopiesPanel } from '../snapshots/CopiesPanel';

export function InspectorTabs({ appearance, onAppearance }: { appearance: Appearance; onAppearance: (a: Appearance) => void }) {
  const tabs = useApp((s) => s.tabs);
  const activeTabId = useApp((s) => s.activeTabId);
  const active = tabs.find((t) => t.id === activeTabId);
  return (
    <div className="inspector">
      <div className="tab-strip" role="tablist">
        {tabs.map((t) => (
          <div key={t.id} className={`tab${t.id === activeTabId ? ' active' : ''}`}>
            <button role="tab" aria-selected={t.id === activeTabId} className="tab-label" onClick={() => getApp().selectTab(t.id)}>
              {t.label}
            </button>
            {t.kind !== 'scene' && (
              <button className="ui-icon-btn ui-icon-btn-sm" aria-label={`Close ${t.label}`} title={`Close ${t.label}`} onClick={() => getApp().closeTab(t.id)}>
                <X size={12} aria-hidden />
              </button>
            )}
          </div>
        ))}
      </div>
      <div className="tab-content">{active ? <TabContent tab={active} appearance={appearance} onAppearance={onAppearance} /> : <p className="panel-empty">No panel open.</p>}</div>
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
    case 'project':
      return <SceneFieldSettings />;
    case 'settings':
      return <SettingsTab appearance={appearance} onChange={onAppearance} />;
    case 'project':
      return <ProjectPanel />;
    default:
      return <p className="panel-empty">{tab.label}</p>;
  }
}

/** Outside the research rail a selected matter page has the scene tab to itself. */
function SceneOrPage() {
  const page = useApp((s) => s.rail !== 'research' && s.selectedMatterId !== null);
  return page ? <MatterInspector /> : <SceneInspector />;
}
