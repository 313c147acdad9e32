// The Project file part of the Settings tab: where the project is kept, Save, Open, Save as, importing
// a single old file, and the backups kept beside the project.
import { useEffect, useState } from 'react';
import { runManuscriptImport } from '../import/run';
import { isDesktop } from '../desktop';
import { useApp } from '../store';
import { downloadProjectFile, importProjectFile, restoreBackup, saveProject, saveProjectAs } from './actions';
import { confirmB } from './ConfirmHost';
import { listBackups, onFolderWritten, type Backup } from './folder';
import { useOpenProject } from './openProject';
import { folderDisplayName } from '../text/time';
import './project.css';


function Backups({ folder }: { folder: string }) {
  const [backups, setBackups] = useState<Backup[] | null>(null);
  useEffect(() => {
    let live = true;
    const read = () =>
      void listBackups(folder).then(
        (list) => live && setBackups(list),
        (e: unknown) => {
          console.warn('Could not list the backups:', e);
          if (live) setBackups([]);
        },
      );
    read();
    const stop = onFolderWritten((written) => written === folder && read());
    return () => {
      live = false;
      stop();
    };
  }, [folder]);
  if (backups === null) return null;
  if (backups.length === 0) return <p className="hint">No backups yet. One is kept on every save.</p>;
  return (
    <div className="backup-list" role="list" aria-label="Backups">
      {backups.map((b) => (
        <button key={b.name} role="listitem" className="ui-btn ui-btn-outline backup-item" onClick={() => void restoreBackup(b, confirmB)}>
          {b.time}
        </button>
      ))}
    </div>
  );
}

export function ProjectFileSection() {
  const filePath = useApp((s) => s.filePath);
  const dirty = useApp((s) => s.dirty);
  const { open, fileInput } = useOpenProject(confirmB);
  const [showBackups, setShowBackups] = useState(false);

  let line: string;
  if (!isDesktop) line = 'Export and import a backup file.';
  else if (filePath) line = `${folderDisplayName(filePath)} · ${dirty ? 'unsaved changes' : 'saved'}`;
  else line = 'Not saved to a project folder yet.';

  return (
    <section className="setting project-file" aria-label="Project file">
      <h3>Project file</h3>
      <p className="hint">{line}</p>
      <div className="choice-row">
        {/* In a plain browser the project leaves as a file the browser downloads. */}
        <button className="ui-btn ui-btn-outline" onClick={() => void (isDesktop ? saveProject() : downloadProjectFile())}>Save</button>
        <button className="ui-btn ui-btn-outline" onClick={open}>Open</button>
        {isDesktop && (
          <button className="ui-btn ui-btn-outline" onClick={() => void saveProjectAs()}>Save as…</button>
        )}
      </div>
      {isDesktop && (
        <>
          <button className="ui-btn ui-btn-outline" onClick={() => void importProjectFile(confirmB)}>Import an old project file…</button>
          <p className="hint">Open a single .json project saved by an earlier version</p>
          <button className="ui-btn ui-btn-outline" title="Read a Word or Markdown manuscript into a new project" onClick={() => void runManuscriptImport()}>
            Import a manuscript (.docx, .md)…
          </button>
          <p className="hint">Read a Word or Markdown manuscript into a new project</p>
        </>
      )}
      {isDesktop && filePath && (
        <>
          <button className="ui-btn ui-btn-outline" aria-expanded={showBackups} onClick={() => setShowBackups(!showBackups)}>
            {showBackups ? 'Hide backups' : 'Restore a backup'}
          </button>
          {showBackups && <Backups folder={filePath} />}
        </>
      )}
      {fileInput}
    </section>
  );
}
