// The list of projects under the binder's project title.
import { useLayoutEffect, useRef, useState, type CSSProperties } from 'react';
import { Check } from 'lucide-react';
import { isDesktop } from '../desktop';
import { projectCommands } from '../project/commands';
import { getApp, useApp } from '../store';
import { firstControl, focusWhenReady } from '../ui/focus';
import { useMenu } from '../ui/menu';

export function ProjectSwitcher({
  anchor,
  onClose,
  onNewProject,
}: {
  anchor: React.RefObject<HTMLElement | null>;
  onClose: () => void;
  onNewProject: () => void;
}) {
  const projects = useApp((s) => s.projects);
  const current = useApp((s) => s.currentProjectId);
  const popup = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<CSSProperties>({ visibility: 'hidden' });

  // Fixed to the window, under its button: the binder panel scrolls and would clip it.
  useLayoutEffect(() => {
    const at = anchor.current?.getBoundingClientRect();
    if (!at) return;
    const margin = 8;
    setPlace({
      top: at.bottom + 2,
      left: at.left,
      maxWidth: Math.max(160, window.innerWidth - at.left - margin),
      maxHeight: Math.max(120, window.innerHeight - at.bottom - margin),
    });
  }, [anchor]);

  const onMenuKey = useMenu({ open: true, ready: place.visibility !== 'hidden', menu: popup, anchor, onClose });

  const pick = (id: string) => {
    onClose();
    if (id !== current) void getApp().switchProject(id);
  };

  return (
    <div className="project-switcher" ref={popup} role="menu" aria-label="Projects" style={place} onKeyDown={onMenuKey}>
      <div className="switcher-heading">Projects</div>
      {projects.map((p) => (
        <button key={p.id} role="menuitem" className="switcher-item" title={p.title} onClick={() => pick(p.id)}>
          <span className="switcher-check">{p.id === current && <Check size={14} aria-label="Current project" />}</span>
          <span className="switcher-name">{p.title}</span>
        </button>
      ))}
      <div className="switcher-divider" />
      <button role="menuitem" className="switcher-item" onClick={() => (onClose(), onNewProject())}>
        New project…
      </button>
      {isDesktop && (
        <button role="menuitem" className="switcher-item" onClick={() => (onClose(), void projectCommands().openProjectFolder())}>
          Open project…
        </button>
      )}
      <button
        role="menuitem"
        className="switcher-item"
        onClick={() => {
          onClose();
          openPanelTab('project');
        }}
      >
        Project settings
      </button>
    </div>
  );
}

/** Opens the Settings or Project tab, leaving the formatting rails that use the right panel themselves. */
export function openPanelTab(kind: 'settings' | 'project') {
  const app = getApp();
  if (app.rail === 'formatter' || app.rail === 'print') app.setRail('manuscript');
  app.openTab(kind === 'settings' ? { id: 'settings', label: 'Settings', kind } : { id: 'project', label: 'Project', kind });
  // The writer opened the panel to use it: the keyboard goes to its first control.
  focusWhenReady(() => firstControl(document.getElementById('inspector-panel')));
}
