// The "Scene fields" section of the Project panel: rename, retype, curate choices, remove.
import { Trash2 } from 'lucide-react';
import type { SceneFieldDef, SceneFieldType } from '../db/types';
import { getApp, useApp } from '../store';
import { useConfirm } from '../ui/Modal';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, LiveTextArea } from '../ui/LiveField';
import { fieldTypeLabels } from './fields';

const noFields: SceneFieldDef[] = [];
const typeInTitle: Record<SceneFieldType, string> = { text: 'text', list: 'list', checkbox: 'a tick box' };

function FieldBlock({ field, ask }: { field: SceneFieldDef; ask: (title: string, body?: string) => Promise<boolean> }) {
  const projectId = useApp((s) => s.currentProjectId) ?? '';
  const write = (patch: Partial<SceneFieldDef>) => getApp().saveSceneFieldDef({ ...field, ...patch });
  const save = (patch: Partial<SceneFieldDef>) => void write(patch);
  return (
    <div className="field-block">
      <div className="field-block-row">
        {/* A name or a list of choices is stored when the field is left: its tidied form then shows. */}
        <LiveInput
          className="ui-field"
          aria-label="Field name"
          value={field.label}
          pause={Infinity}
          onText={(label) => write({ label })}
          target={{ kind: 'sceneFieldDef', id: projectId, key: `label:${field.id}` }}
          onKeyDown={leaveOnEnterOrEscape}
        />
        <select
          className="ui-select"
          aria-label="Field type"
          value={field.type}
          onChange={async (e) => {
            const type = e.target.value as SceneFieldType;
            if (await ask(`Change “${field.label}” to ${typeInTitle[type]}?`, 'The values scenes already hold for it may stop making sense.')) save({ type });
          }}
        >
          {(['text', 'list', 'checkbox'] as const).map((t) => (
            <option key={t} value={t}>
              {fieldTypeLabels[t]}
            </option>
          ))}
        </select>
        <button
          className="ui-icon-btn ui-icon-btn-sm ui-icon-btn-danger"
          aria-label={`Delete ${field.label}`}
          title={`Delete ${field.label}`}
          onClick={async () => {
            if (await ask(`Delete “${field.label}”?`, 'The values every scene holds for it will be removed too.')) void getApp().removeSceneFieldDef(field.id);
          }}
        >
          <Trash2 size={14} aria-hidden />
        </button>
      </div>
      {field.type === 'list' && (
        <label className="ui-label">
          Choices, one per line
          <LiveTextArea
            className="ui-field"
            rows={3}
            placeholder={'A plot\nB plot'}
            value={(field.options ?? []).join('\n')}
            pause={Infinity}
            onText={(choices) => write({ options: choices.split('\n') })}
            target={{ kind: 'sceneFieldDef', id: projectId, key: `options:${field.id}` }}
          />
        </label>
      )}
    </div>
  );
}

export function SceneFieldSettings() {
  const fields = useApp((s) => s.manuscript?.sceneFields ?? noFields);
  const confirm = useConfirm();
  return (
    <section className="field-settings">
      <h3>Scene fields</h3>
      {fields.length === 0 ? (
        <p className="hint">None yet. Add one from the scene panel, where you can fill it in as you make it.</p>
      ) : (
        <>
          {fields.map((f) => (
            <FieldBlock key={f.id} field={f} ask={confirm.ask} />
          ))}
          <p className="hint">Add a field from the scene panel. Here is where you rename one, curate a list's choices, or remove it.</p>
        </>
      )}
      {confirm.dialog}
    </section>
  );
}
