// Opening a project: the desktop asks for a folder; a plain browser reads a backup file the user picks.
import { useRef } from 'react';
import { isDesktop } from '../desktop';
import { projectCommands } from './commands';

/** `open` starts the choice; `fileInput` is the hidden picker the browser needs, placed once in the view. */
export function useOpenProject() {
  const file = useRef<HTMLInputElement>(null);
  const open = () => {
    if (isDesktop) void projectCommands().openProjectFolder();
    else file.current?.click();
  };
  const fileInput = (
    <input
      ref={file}
      type="file"
      accept="application/json,.json"
      hidden
      onChange={async (e) => {
        const chosen = e.target.files?.[0];
        e.target.value = '';
        if (chosen) await projectCommands().openProjectText(await chosen.text());
      }}
    />
  );
  return { open, fileInput };
}
