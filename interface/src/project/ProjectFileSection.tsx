// The Project file part of the Settings tab: where the project is kept, and Save, Open, Save as.
import { isDesktop } from '../desktop';
import { useApp } from '../store';
import { projectCommands } from './commands';
import { folderDisplayName } from './time';
import { useOpenProject } from './openProject';

export function ProjectFileSection() {
  const filePath = useApp((s) => s.filePath);
  const dirty = useApp((s) => s.dirty);
  const { open, fileInput } = useOpenProject();

  let line: string;
  if (!isDesktop) line = 'Export and import a backup file.';
  else if (filePath) line = `${folderDisplayName(filePath)} · ${dirty ? 'unsaved changes' : 'saved'}`;
  else line = 'Not saved to a project folder yet.';

  return (
    <section className="setting project-file" aria-label="Project file">
      <h3>Project file</h3>
      <p className="hint">{line}</p>
      <div className="choice-row">
        <button className="ui-btn ui-btn-outline" onClick={() => void projectCommands().save()}>Save</button>
        <button className="ui-btn ui-btn-outline" onClick={open}>Open</button>
        {isDesktop && (
          <button className="ui-btn ui-btn-outline" onClick={() => void projectCommands().saveAs()}>Save as…</button>
        )}
      </div>
      {fileInput}
    </section>
  );
}
