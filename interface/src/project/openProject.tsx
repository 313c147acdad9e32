// Opening a project: the desktop asks for a folder; a plain browser reads a project file the writer picks.
import { useRef } from 'react';
import { isDesktop } from '../desktop';
import { projectCommands } from './commands';
import { confirmA, type ConfirmLoad } from './ConfirmHost';
import { MOST_PROJECT_FILE_BYTES, tooLargeText } from './projectFile';
import { getApp } from '../store';

/** `open` starts the choice; `fileInput` is the hidden picker the browser needs, placed once in the view. */
export function useOpenProject(confirm: ConfirmLoad = confirmA) {
  const file = useRef<HTMLInputElement>(null);
  const open = () => {
    if (isDesktop) void projectCommands().openProjectFolder(confirm);
    else file.current?.click();
  };
  const fileInput = (
    <input
      ref={file}
      type="file"
      accept="application/json,.json"
      hidden
      data-testid="open-project-file"
      onChange={async (e) => {
        const chosen = e.target.files?.[0];
        e.target.value = '';
        if (!chosen) return;
        // Refused before it is read: a file far larger than any project would hold the page for minutes.
        if (chosen.size > MOST_PROJECT_FILE_BYTES) getApp().setNotice(tooLargeText(chosen.size));
        else await projectCommands().openProjectText(await chosen.text(), confirm);
      }}
    />
  );
  return { open, fileInput };
}
