// The "Scene" tab: status, synopsis, point of view, the writer's own fields, and the scene's tools.
import { useState, type ReactNode } from 'react';
import { Title } from '../ui/titles';
import { Plus } from 'lucide-react';
import { findScene, getApp, showsParts, useApp } from '../store';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, LiveTextArea, TYPING_PAUSE_MS } from '../ui/LiveField';
import { useNow } from '../stats/useNow';
import { relativeTime } from '../text/time';
import type { SceneFieldDef, SceneRow, SceneStatus } from '../db/types';
import type { TextTarget } from '../db/unsent';
import { allScenes } from '../store';
import { fieldChoices, readFieldValue } from './fields';
import { AddFieldDialog } from './AddFieldDialog';
import { StatusDot } from './FilterBar';
import './planning.css';

const statuses: SceneStatus[] = ['todo', 'drafting', 'done'];
const capitalised = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);
const RELATIVE_REFRESH_MS = 30_000;

function FieldControl({ scene, field, scenes }: { scene: SceneRow; field: SceneFieldDef; scenes: SceneRow[] }) {
  const value = readFieldValue(scene, field);
  const set = (text: string) => getApp().setSceneField(scene.id, field.id, text);
  if (field.type === 'checkbox')
    return (
      <label className="field-tick">
        <input type="checkbox" checked={value.trim() === 'yes'} onChange={(e) => set(e.target.checked ? 'yes' : '')} />
        {field.label}
      </label>
    );
  if (field.type === 'list')
    return (
      <label className="ui-label">
        {field.label}
        <select className="ui-select" value={value.trim()} onChange={(e) => set(e.target.value)}>
          <option value="">—</option>
          {fieldChoices(scenes, field).map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
      </label>
    );
  return <TextFieldControl label={field.label} value={value} onChange={set} target={{ kind: 'sceneField', id: scene.id, key: field.id }} />;
}

/** Stored at every keystroke; the field keeps its own text while it has the focus, so no keystroke is lost to a reload. */
function TextFieldControl({ label, value, onChange, target }: { label: string; value: string; onChange: (text: string) => unknown; target: TextTarget }) {
  return (
    <label className="ui-label">
      {label}
      <LiveInput className="ui-field" placeholder="—" value={value} onText={onChange} target={target} onKeyDown={leaveOnEnterOrEscape} />
    </label>
  );
}

/** What the scene's inspector shows from other features, handed in by the shell. */
export interface SceneInspectorSlots {
  /** The kept copies' buttons. */
  copies: ReactNode;
  /** The dialog that starts a sprint. */
  sprintDialog: (onClose: () => void) => ReactNode;
}

function Footer({ scene, first, slots }: { scene: SceneRow; first: boolean; slots: SceneInspectorSlots }) {
  const sprint = useApp((s) => s.sprint);
  const now = useNow(true, RELATIVE_REFRESH_MS);
  const [sprintDialog, setSprintDialog] = useState(false);
  return (
    <div className="inspector-foot">
      <p className="hint">
        {scene.wordCount.toLocaleString()} words · Edited {relativeTime(scene.updatedAt, Math.max(now, scene.updatedAt))}
      </p>
      <div className="choice-row">
        {!sprint && (
          <button className="ui-btn ui-btn-outline" onClick={() => setSprintDialog(true)}>
            Start a sprint
          </button>
        )}
        <button className="ui-btn ui-btn-outline" onClick={() => getApp().openTab({ id: 'progress', label: 'Progress', kind: 'progress' })}>
          View progress
        </button>
      </div>
      {slots.copies}
      {!first && (
        <button className="ui-btn ui-btn-outline" title="Join this scene into the one above it" onClick={() => void getApp().mergeScene(scene.id)}>
          Merge into the scene above
        </button>
      )}
      {sprintDialog && slots.sprintDialog(() => setSprintDialog(false))}
    </div>
  );
}

export function SceneInspector(slots: SceneInspectorSlots) {
  const tree = useApp((s) => s.manuscript);
  const scene = useApp((s) => findScene(s.manuscript, s.selectedSceneId));
  const [adding, setAdding] = useState(false);
  if (!scene || !tree) return <p className="panel-empty">No scene selected.</p>;
  const part = tree.parts.find((p) => p.chapters.some((c) => c.id === scene.chapterId));
  const chapter = part?.chapters.find((c) => c.id === scene.chapterId);
  const where = [showsParts(tree.parts) ? part?.title : undefined, chapter?.title].filter((t) => t).join(' · ');
  const fields = tree.sceneFields ?? [];
  const scenes = allScenes(tree);
  return (
    <div className="scene-inspector">
      <h3>
        <Title title={scene.title} kind="scene" />
      </h3>
      {where && <p className="hint">{where}</p>}
      <div className="inspector-label">Status</div>
      <div className="status-row" role="group" aria-label="Status">
        {statuses.map((s) => (
          <button
            key={s}
            className={`status-btn${scene.status === s ? ` current status-bg-${s}` : ''}`}
            aria-pressed={scene.status === s}
            onClick={() => void getApp().setStatus(scene.id, s)}
          >
            <StatusDot status={s} filled />
            {capitalised(s)}
          </button>
        ))}
      </div>
      <label className="ui-label inspector-field">
        Synopsis
        <LiveTextArea
          key={`synopsis-${scene.id}`}
          className="ui-field"
          rows={4}
          placeholder="What happens in this scene?"
          value={scene.synopsis}
          pause={TYPING_PAUSE_MS}
          onText={(synopsis) => getApp().patchScene(scene.id, { synopsis })}
          target={{ kind: 'scene', id: scene.id, key: 'synopsis' }}
        />
      </label>
      <label className="ui-label inspector-field">
        Point of view
        <LiveInput
          key={`pov-${scene.id}`}
          className="ui-field"
          placeholder="Character name"
          value={scene.pov}
          pause={TYPING_PAUSE_MS}
          onText={(pov) => getApp().patchScene(scene.id, { pov })}
          target={{ kind: 'scene', id: scene.id, key: 'pov' }}
          onKeyDown={leaveOnEnterOrEscape}
        />
      </label>
      <hr className="inspector-rule" />
      <div className="scene-fields">
        {fields.length === 0 && (
          <p className="hint">Your own columns for scenes — a story day, a plot thread, whether it has been read aloud. The outline can sort and filter by them.</p>
        )}
        {fields.map((f) => (
          <FieldControl key={`${scene.id}:${f.id}`} scene={scene} field={f} scenes={scenes} />
        ))}
        <button className="ui-btn ui-btn-outline" onClick={() => setAdding(true)}>
          <Plus size={14} aria-hidden /> Add a field
        </button>
      </div>
      <Footer scene={scene} first={chapter?.scenes[0]?.id === scene.id} slots={slots} />
      {adding && <AddFieldDialog sceneId={scene.id} onClose={() => setAdding(false)} />}
    </div>
  );
}
