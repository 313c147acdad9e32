import { useAppIdentity } from '../about/identity';
import { isDesktop } from '../desktop';
import { runManuscriptImport } from '../import/run';
import { useOpenProject } from '../project/openProject';

export function StartScreen({ onNewProject }: { onNewProject: () => void }) {
  const { name } = useAppIdentity();
  const { open, fileInput } = useOpenProject();

  return (
    <main className="start-screen theme-ink" data-testid="start-screen">
      <h1 className="sr-only">{name}</h1>
      <img className="start-mark" src="/splash-wordmark.webp" width={1200} height={275} alt="" />
      <p className="start-text">
        Plan it, write it, and compile it in one place. Start something new, or open a project folder you already have.
      </p>
      <div className="start-buttons">
        <button className="ui-btn ui-btn-solid" onClick={onNewProject}>New project</button>
        <button className="ui-btn ui-btn-outline" onClick={open}>Open a project folder</button>
        {isDesktop && (
          <button className="ui-btn ui-btn-outline" title="Read a Word or Markdown manuscript into a new project" onClick={() => void runManuscriptImport()}>
            Import a manuscript (.docx, .md)
          </button>
        )}
      </div>
      {fileInput}
    </main>
  );
}
