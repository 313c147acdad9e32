import { useState } from 'react';
import { isDesktop } from '../desktop';
import { projectCommands, projectCommandsReady } from '../project/commands';
import { getApp } from '../store';
import { Modal } from '../ui/Modal';
import { focusText } from '../editor/SceneEditor';

export function NewProjectDialog({ onClose }: { onClose: () => void }) {
  const [title, setTitle] = useState('');
  const [author, setAuthor] = useState('');
  const [target, setTarget] = useState('90000');
  const [busy, setBusy] = useState(false);

  const create = async () => {
    if (busy || title.trim() === '') return;
    setBusy(true);
    try {
      const words = Number(target) || 90000;
      const id = await getApp().newProject(title.trim(), author.trim(), words);
      // A desktop project lives in a folder; without one it is taken back.
      if (isDesktop && projectCommandsReady() && !(await projectCommands().saveAs())) await getApp().removeProject(id);
      else focusText();
    } finally {
      setBusy(false);
      onClose();
    }
  };
  const onEnter = (e: React.KeyboardEvent) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      void create();
    }
  };

  return (
    <Modal
      title="New project"
      onClose={onClose}
      footer={
        <>
          <button className="modal-cancel" onClick={onClose}>Cancel</button>
          <button className="ui-btn ui-btn-solid" disabled={busy || title.trim() === ''} onClick={() => void create()}>
            {busy ? 'Creating…' : 'Create'}
          </button>
        </>
      }
    >
      <label className="ui-label">
        Title
        <input className="ui-field" autoFocus placeholder="The salt road" value={title} onChange={(e) => setTitle(e.target.value)} onKeyDown={onEnter} />
      </label>
      <label className="ui-label">
        Author
        <input
          className="ui-field"
          placeholder="Your name, as it should appear on the title page"
          value={author}
          onChange={(e) => setAuthor(e.target.value)}
          onKeyDown={onEnter}
        />
      </label>
      <label className="ui-label">
        Word target
        <input
          className="ui-field"
          inputMode="numeric"
          value={target}
          onChange={(e) => setTarget(e.target.value.replace(/\D/g, ''))}
        />
      </label>
      {isDesktop && <p className="dialog-note">You will be asked where to create the project folder next.</p>}
    </Modal>
  );
}
