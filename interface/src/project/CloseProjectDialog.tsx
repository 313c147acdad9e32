// Closing a project empties it out of the app; its folder on disk stays as it is.
import { useState } from 'react';
import { getApp, useApp } from '../store';
import { Modal } from '../ui/Modal';
import { saveProject } from './actions';
import { setUnsavedChanges } from './folder';
import { folderDisplayName } from '../text/time';

export function CloseProjectDialog({ onClose }: { onClose: () => void }) {
  const project = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId));
  const onlyProject = useApp((s) => s.projects.length <= 1);
  const filePath = useApp((s) => s.filePath);
  const dirty = useApp((s) => s.dirty);
  const [busy, setBusy] = useState(false);
  if (!project) return null;

  const close = async () => {
    await getApp().removeProject(project.id);
    setUnsavedChanges(project.id, false);
    onClose();
  };

  const saveAndClose = async () => {
    setBusy(true);
    try {
      if (await saveProject()) await close();
    } finally {
      setBusy(false);
    }
  };

  let message: string;
  if (dirty) {
    message = `You have changes that are not in ${filePath ? folderDisplayName(filePath) : 'a folder'} yet. Closing empties this project out of the app, so anything unsaved is lost.`;
  } else if (filePath) {
    message = `This project will be emptied out of the app. Your work stays in ${folderDisplayName(filePath)} on disk, and you can open it again from there.`;
  } else {
    message = 'This project has no folder on disk, so this cannot be undone.';
  }

  return (
    <Modal
      title={`Close ${project.title}?`}
      wide
      onClose={onClose}
      footer={
        <>
          <button className="modal-cancel" onClick={onClose}>Cancel</button>
          <button className={`ui-btn ${dirty ? 'ui-btn-outline' : 'ui-btn-solid'}`} disabled={busy} onClick={() => void close()}>
            {dirty ? 'Close without saving' : 'Close project'}
          </button>
          {dirty && (
            <button className="ui-btn ui-btn-solid" disabled={busy} onClick={() => void saveAndClose()}>
              {busy ? 'Saving…' : 'Save and close'}
            </button>
          )}
        </>
      }
    >
      <p className="confirm-body">{message}</p>
      {onlyProject && <p className="confirm-body">This is your only project, so you will return to the start screen.</p>}
    </Modal>
  );
}
