// The list of projects under the binder's project title.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { Check } from 'lucide-react';
import { isDesktop } from '../desktop';
import { projectCommands } from '../project/commands';
import { getApp, useApp } from '../store';
import { firstControl, focusWhenReady } from '../ui/focus';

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

  // A menu opens with the keyboard on its first item, once it is placed and can take focus.
  const placed = place.visibility !== 'hidden';
  useEffect(() => {
    if (placed) popup.current?.querySelector<HTMLElement>('[role=menuitem]')?.focus();
  }, [placed]);

  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      const t = e.target as Node;
      if (!popup.current?.contains(t) && !anchor.current?.contains(t)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      onClose();
      anchor.current?.focus();
    };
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

  // The menu's own keys: arrows, Home and End move among the items; Tab leaves and closes it.
  const onMenuKey = (e: ReactKeyboardEvent) => {
    const items = [...(popup.current?.querySelectorAll<HTMLElement>('[role=menuitem]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const to =
      e.key === 'ArrowDown' ? (at + 1) % items.length
      : e.key === 'ArrowUp' ? (at - 1 + items.length) % items.length
      : e.key === 'Home' ? 0
      : e.key === 'End' ? items.length - 1
      : null;
    if (e.key === 'Tab') onClose();
    if (to === null || items.length === 0) return;
    e.preventDefault();
    items[to].focus();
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
