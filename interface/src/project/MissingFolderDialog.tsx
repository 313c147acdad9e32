import { useEffect, useState } from 'react';
import { countImages } from '../pictures/repository';
import { getApp } from '../store';
import { Modal } from '../ui/Modal';
import { folderDisplayName } from './CloseAppDialog';
import { projectCommands } from './commands';
import { setUnsavedChanges } from './folder';

export function MissingFolderDialog({ path, projectId, onClose }: { path: string; projectId: string; onClose: () => void }) {
  const [pictures, setPictures] = useState<number | null>(null);
  const [discarding, setDiscarding] = useState(false);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    void countImages(projectId).then((n) => live && setPictures(n));
    return () => {
      live = false;
    };
  }, [projectId]);

  if (discarding) {
    return (
      <Modal
        title="Discard this project?"
        onClose={onClose}
        footer={
          <>
            <button className="modal-cancel" onClick={() => setDiscarding(false)}>Keep it</button>
            <button
              className="ui-btn ui-btn-solid"
              onClick={async () => {
                await getApp().removeProject(projectId);
                setUnsavedChanges(projectId, false);
                onClose();
              }}
            >
              Discard permanently
            </button>
          </>
        }
      >
        <p className="confirm-body">
          Everything in it — chapters, scenes, entities, notes and matter — will be erased from the app, and there is no
          folder on disk to open it from again. This cannot be undone.
        </p>
      </Modal>
    );
  }

  const save = async () => {
    setBusy(true);
    try {
      if (await projectCommands().saveAs()) onClose();
    } finally {
      setBusy(false);
    }
  };

  return (
    <Modal
      title="The project folder is missing"
      onClose={onClose}
      footer={
        <>
          <button className="ui-btn ui-btn-outline" onClick={() => setDiscarding(true)}>Discard project</button>
          <button className="ui-btn ui-btn-solid" disabled={busy} onClick={() => void save()}>
            {busy ? 'Saving…' : 'Save to a folder…'}
          </button>
        </>
      }
    >
      <p className="confirm-body">
        {folderDisplayName(path)} is no longer where it was — moved, renamed or deleted since this project was last open.
      </p>
      <p className="confirm-body">
        Your writing is still here — chapters, scenes, entities, notes and matter all live inside the app. Save it to a
        folder to keep it.
      </p>
      {pictures !== null && (
        <p className="confirm-body">
          {pictures > 0
            ? `Cover art and portraits are safe too — ${pictures} ${pictures === 1 ? 'picture is' : 'pictures are'} stored in the app and will be written into the folder you choose.`
            : 'Pictures are the exception. This project has no copies stored in the app, so any cover art or portraits that were in the folder are gone and will need adding again.'}
        </p>
      )}
    </Modal>
  );
}
