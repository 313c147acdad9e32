// The list of projects under the binder's project title.
import { useEffect, useRef } from 'react';
import { Check } from 'lucide-react';
import { isDesktop } from '../desktop';
import { projectCommands } from '../project/commands';
import { getApp, useApp } from '../store';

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

  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      const t = e.target as Node;
      if (!popup.current?.contains(t) && !anchor.current?.contains(t)) onClose();
    };
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    document.addEventListener('mousedown', onDown);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      window.removeEventListener('keydown', onKey);
    };
  }, [anchor, onClose]);

  const pick = (id: string) => {
    onClose();
    if (id !== current) void getApp().switchProject(id);
  };

  return (
    <div className="project-switcher" ref={popup} role="menu" aria-label="Projects">
      <div className="switcher-heading">Projects</div>
      {projects.map((p) => (
        <button key={p.id} role="menuitem" className="switcher-item" onClick={() => pick(p.id)}>
          <span className="switcher-check">{p.id === current && <Check size={14} aria-label="Current project" />}</span>
          {p.title}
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
}
