import { useState, type KeyboardEvent } from 'react';
import { getApp } from '../store';
import { Modal } from '../ui/Modal';

const lengths = [10, 15, 25, 45];

export function SprintDialog({ onClose }: { onClose: () => void }) {
  const [chosen, setChosen] = useState(25);
  const [custom, setCustom] = useState('');
  const [goal, setGoal] = useState('');
  const minutes = custom !== '' ? Number(custom) : chosen;
  const start = () => {
    if (!(minutes > 0)) return;
    getApp().startSprint(minutes, Number(goal) > 0 ? Number(goal) : null);
    onClose();
  };
  const startOnEnter = (e: KeyboardEvent) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    start();
  };
  return (
    <Modal
      title="Writing sprint"
      onClose={onClose}
      footer={
        <>
          <button className="modal-cancel" onClick={onClose}>Cancel</button>
          <button className="ui-btn ui-btn-solid" disabled={!(minutes > 0)} onClick={start}>Start</button>
        </>
      }
    >
      <div className="ui-label">
        How long
        <div className="sprint-lengths">
          {lengths.map((m) => (
            <button
              key={m}
              className={`ui-btn ui-btn-outline${custom === '' && chosen === m ? ' ui-btn-on' : ''}`}
              aria-pressed={custom === '' && chosen === m}
              onClick={() => {
                setChosen(m);
                setCustom('');
              }}
            >
              {m}
            </button>
          ))}
          <input
            className="ui-field sprint-custom"
            aria-label="Custom length in minutes"
            placeholder="…"
            inputMode="numeric"
            value={custom}
            onChange={(e) => setCustom(e.target.value.replace(/\D/g, ''))}
            onKeyDown={startOnEnter}
          />
          <span className="sprint-unit" aria-hidden>
            minutes
          </span>
        </div>
      </div>
      <label className="ui-label">
        Word goal, if you want one
        <input
          className="ui-field"
          aria-label="Word goal"
          placeholder="Optional"
          inputMode="numeric"
          value={goal}
          onChange={(e) => setGoal(e.target.value.replace(/\D/g, ''))}
          onKeyDown={startOnEnter}
        />
      </label>
    </Modal>
  );
}
