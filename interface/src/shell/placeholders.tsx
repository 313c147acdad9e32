// Stand-ins for the views that arrive with their own features (binder, editor, story bible, ...).
import { useRef, useState } from 'react';
import { ChevronDown } from 'lucide-react';
import { getApp, useApp } from '../store';
import { ProjectSwitcher } from './ProjectSwitcher';
import type { PartNode } from '../db/types';

// A selector must give the same value for the same state, so the empty list is one constant.
const noParts: PartNode[] = [];

export function BinderPlaceholder({ onNewProject }: { onNewProject: () => void }) {
  const title = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId)?.title ?? '');
  const parts = useApp((s) => s.manuscript?.parts ?? noParts);
  const selected = useApp((s) => s.selectedSceneId);
  const [open, setOpen] = useState(false);
  const anchor = useRef<HTMLButtonElement>(null);
  return (
    <div className="binder">
      <div className="binder-head">
        <button ref={anchor} className="project-title" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
          <span>{title}</span>
          <ChevronDown size={14} aria-hidden />
        </button>
        {open && <ProjectSwitcher anchor={anchor} onClose={() => setOpen(false)} onNewProject={onNewProject} />}
      </div>
      <ul className="binder-list">
        {parts.flatMap((p) =>
          p.chapters.map((c) => (
            <li key={c.id}>
              <div className="binder-chapter">{c.title}</div>
              <ul>
                {c.scenes.map((s) => (
                  <li key={s.id}>
                    <button className={`binder-scene${s.id === selected ? ' selected' : ''}`} onClick={() => getApp().selectScene(s.id)}>
                      {s.title}
                    </button>
                  </li>
                ))}
              </ul>
            </li>
          )),
        )}
      </ul>
    </div>
  );
}

export function RailPlaceholder({ what }: { what: string }) {
  return <p className="panel-empty">{what}</p>;
}
