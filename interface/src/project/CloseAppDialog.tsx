import { useState } from 'react';
import { useAppIdentity } from '../about/identity';
import { desktop } from '../desktop';
import { useApp } from '../store';
import { flushAll } from './folder';
import { Modal } from '../ui/Modal';
import { projectCommands } from './commands';
import { folderDisplayName } from '../text/time';

export { folderDisplayName } from '../text/time';

/** Pending editor and style writes reach the database before the window goes. */
export async function closeWindow() {
  await flushAll();
  await desktop.window.destroy();
}

export function CloseAppDialog({ onCancel }: { onCancel: () => void }) {
  const { name } = useAppIdentity();
  const filePath = useApp((s) => s.filePath);
  const provisional = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId)?.provisional === true);
  const [busy, setBusy] = useState(false);

  const saveAndClose = async () => {
    setBusy(true);
    try {
      const saved = filePath ? await projectCommands().save() : await projectCommands().saveAs();
      if (saved) await closeWindow();
    } finally {
      setBusy(false);
    }
  };

  let message: string;
  if (provisional) {
    message =
      'You are part-way through arranging an import. It has not been imported yet, and closing now costs nothing — your work is kept in the app and will be waiting when you reopen, exactly as you left it. You can finish arranging and import it then.';
  } else if (filePath) {
    message = `You have changes that are not in ${folderDisplayName(filePath)} yet. Your work is already stored in the app either way — closing without saving only leaves the file out of date.`;
  } else {
    message =
      'This project has not been saved to a folder yet. Your work is stored in the app and will be here when you reopen it, but there is nothing on disk to back it up.';
  }

  return (
    <Modal
      title={`Close ${name}?`}
      wide
      onClose={onCancel}
      footer={
        <>
          <button className="modal-cancel" onClick={onCancel}>Cancel</button>
          {provisional ? (
            <button className="ui-btn ui-btn-solid" onClick={() => void closeWindow()}>Close</button>
          ) : (
            <>
              <button className="ui-btn ui-btn-outline" onClick={() => void closeWindow()}>Close without saving</button>
              <button className="ui-btn ui-btn-solid" disabled={busy} onClick={() => void saveAndClose()}>
                {busy ? 'Saving…' : filePath ? 'Save and close' : 'Choose a folder and close'}
              </button>
            </>
          )}
        </>
      }
    >
      <p className="confirm-body">{message}</p>
    </Modal>
  );
}
