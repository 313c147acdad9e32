// Stand-ins for the views that arrive with their own features (binder, editor, story bible, ...).
import { useState } from 'react';
import { getApp, findScene, useApp } from '../store';
import { CopyButtons } from '../snapshots/CopiesPanel';
import { SprintDialog } from '../stats/SprintDialog';

export function SceneSummary() {
  const scene = useApp((s) => findScene(s.manuscript, s.selectedSceneId));
  const sprint = useApp((s) => s.sprint);
  const [sprintDialog, setSprintDialog] = useState(false);
  if (!scene) return <p className="panel-empty">No scene selected.</p>;
  return (
    <div className="scene-summary">
      <h3>{scene.title}</h3>
      <p className="hint">{scene.synopsis || 'No synopsis yet.'}</p>
      <div className="choice-row">
        {!sprint && (
          <button className="ui-btn ui-btn-outline" onClick={() => setSprintDialog(true)}>
            Start a sprint
          </button>
        )}
        <button className="ui-btn ui-btn-outline" onClick={() => getApp().openTab({ id: 'progress', label: 'Progress', kind: 'progress' })}>
          Progress
        </button>
      </div>
      <CopyButtons />
      {sprintDialog && <SprintDialog onClose={() => setSprintDialog(false)} />}
    </div>
  );
}

export function RailPlaceholder({ what }: { what: string }) {
  return <p className="panel-empty">{what}</p>;
}
