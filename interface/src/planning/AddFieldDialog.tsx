// Making a new scene field from the scene inspector, with its value for the scene in hand.
import { useState } from 'react';
import { Modal } from '../ui/Modal';
import { newId } from '../db/text';
import type { Id, SceneFieldType } from '../db/types';
import { getApp } from '../store';
import { fieldTypeLabels } from './fields';

export const NAME_FIRST = 'Give the field a name first.';

export function AddFieldDialog({ sceneId, onClose }: { sceneId: Id; onClose: () => void }) {
  const [name, setName] = useState('');
  const [type, setType] = useState<SceneFieldType>('text');
  const [choices, setChoices] = useState('');
  const [ticked, setTicked] = useState(false);
  const [text, setText] = useState('');
  const [error, setError] = useState(false);

  const add = () => {
    if (name.trim() === '') {
      setError(true);
      return;
    }
    onClose();
    const options = choices.split('\n').map((c) => c.trim()).filter((c) => c !== '');
    const id = newId();
    const value = type === 'list' ? (options[0] ?? '') : type === 'checkbox' ? (ticked ? 'yes' : '') : text;
    // The definition first, then the value, one after the other.
    void (async () => {
      const app = getApp();
      await app.saveSceneFieldDef({ id, label: name, type, ...(type === 'list' ? { options } : {}) });
      if (value !== '') await getApp().setSceneField(sceneId, id, value);
    })();
  };
  const enterAdds = (e: React.KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      add();
    }
  };

  return (
    <Modal
      title="Add a field"
      onClose={onClose}
      footer={
        <>
          <button className="modal-cancel" onClick={onClose}>
            Cancel
          </button>
          <button className="ui-btn ui-btn-solid" onClick={add}>
            Add field
          </button>
        </>
      }
    >
      <div className="field-dialog">
        <label className="ui-label">
          Name
          <input
            className="ui-field"
            autoFocus
            placeholder="Story day"
            value={name}
            onChange={(e) => {
              setName(e.target.value);
              setError(false);
            }}
            onKeyDown={enterAdds}
          />
        </label>
        {error && <p className="field-error">{NAME_FIRST}</p>}
        <div className="ui-label">
          Type
          <div className="view-switch" role="group" aria-label="Type">
            {(['text', 'list', 'checkbox'] as const).map((t) => (
              <button key={t} className={`ui-chip-btn${type === t ? ' ui-btn-on' : ''}`} aria-pressed={type === t} onClick={() => setType(t)}>
                {fieldTypeLabels[t]}
              </button>
            ))}
          </div>
        </div>
        {type === 'list' && (
          <>
            <label className="ui-label">
              Choices, one per line
              <textarea className="ui-field" rows={3} placeholder={'B plot\nA plot'} value={choices} onChange={(e) => setChoices(e.target.value)} />
            </label>
            <p className="hint">The first is used for this scene. Later scenes pick from these and from anything else you use.</p>
          </>
        )}
        {type === 'checkbox' && (
          <label className="field-tick">
            <input type="checkbox" checked={ticked} onChange={(e) => setTicked(e.target.checked)} />
            {name.trim() === '' ? 'Ticked' : name}
          </label>
        )}
        {type === 'text' && (
          <label className="ui-label">
            Value for this scene
            <input className="ui-field" placeholder="Day 3" value={text} onChange={(e) => setText(e.target.value)} onKeyDown={enterAdds} />
          </label>
        )}
        <p className="hint">Fields are shared by every scene. Change the type or remove a field in project settings.</p>
      </div>
    </Modal>
  );
}
