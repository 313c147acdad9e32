import { X } from 'lucide-react';
import { ProgressPanel } from '../stats/ProgressPanel';
import { getApp, useApp, type Tab } from '../store';
import type { Appearance } from '../store/prefs';
import { SettingsTab } from './SettingsTab';
import { SceneSummary } from './placeholders';
import { EntryCard } from '../bible/EntryCard';
import { EntryFinder } from '../bible/EntryFinder';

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
        <EntryFinder />
      </div>
      <div className="tab-content">{active ? <TabContent tab={active} appearance={appearance} onAppearance={onAppearance} /> : <p className="panel-empty">No panel open.</p>}</div>
    </div>
  );
}

function TabContent({ tab, appearance, onAppearance }: { tab: Tab; appearance: Appearance; onAppearance: (a: Appearance) => void }) {
  switch (tab.kind) {
    case 'scene':
      return <SceneSummary />;
    case 'progress':
      return <ProgressPanel />;
    case 'entity':
      return <EntryCard id={tab.entityId ?? ''} />;
    case 'settings':
      return <SettingsTab appearance={appearance} onChange={onAppearance} />;
    default:
      return <p className="panel-empty">{tab.label}</p>;
  }
}
