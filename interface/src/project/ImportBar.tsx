// While an imported manuscript is being arranged: a bar across the top that says it is not kept yet, with
// Import (choose a folder and keep it) and Discard (throw it away), and the dialog that explains the step.
import { useEffect, useState } from 'react';
import { projectCommands } from './commands';
import { getApp, useApp } from '../store';
import { Modal, useConfirm } from '../ui/Modal';
import './import.css';

const counted = (n: number, one: string, many: string) => `${n.toLocaleString()} ${n === 1 ? one : many}`;

/** Chapter and scene counts of the open manuscript. */
function useCounts() {
  return useApp((s) => {
    const parts = s.manuscript?.parts ?? [];
    const chapters = parts.reduce((n, p) => n + p.chapters.length, 0);
    const scenes = parts.reduce((n, p) => n + p.chapters.reduce((m, c) => m + c.scenes.length, 0), 0);
    return `${parts.length}|${chapters}|${scenes}|${s.entities.length}`;
  })
    .split('|')
    .map(Number);
}

export function ImportBar() {
  const provisional = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId)?.provisional === true);
  const projectId = useApp((s) => s.currentProjectId);
  const [parts, chapters, scenes, entities] = useCounts();
  const [explaining, setExplaining] = useState(false);
  const [shownFor, setShownFor] = useState<string | null>(null);
  const { ask, dialog } = useConfirm();

  // The explanation opens by itself the first time the bar shows for a project.
  useEffect(() => {
    if (provisional && projectId && shownFor !== projectId) {
      setShownFor(projectId);
      setExplaining(true);
    }
  }, [provisional, projectId, shownFor]);

  if (!provisional) return null;

  const discard = async () => {
    const what = [counted(chapters, 'chapter', 'chapters'), counted(scenes, 'scene', 'scenes')];
    if (entities > 0) what.push(counted(entities, 'entity', 'entities'));
    const sure = await ask(
      'Discard this import?',
      `The ${what.join(', ')} you have arranged here will be gone, and nothing has been saved to disk. Choose Import instead if you want to keep it — you can carry on editing once it has somewhere to live.`,
    );
    if (sure) await getApp().discardImport();
  };
  const keep = async () => {
    if (await projectCommands().saveAs()) await getApp().keepImport();
  };

  return (
    <div className="import-bar" role="region" aria-label="Import">
      <span>
        <em>Arranging an import</em> — {counted(chapters, 'chapter', 'chapters')}, {counted(scenes, 'scene', 'scenes')}. Not saved yet.
      </span>
      <button className="ui-btn ui-btn-outline" onClick={() => setExplaining(true)}>
        What is this?
      </button>
      <span className="import-bar-gap" />
      <button className="ui-btn ui-btn-outline" onClick={() => void discard()}>
        Discard
      </button>
      <button className="ui-btn ui-btn-solid" onClick={() => void keep()}>
        Import
      </button>
      {explaining && <ArrangeImportDialog parts={parts} chapters={chapters} scenes={scenes} onClose={() => setExplaining(false)} />}
      {dialog}
    </div>
  );
}

function ArrangeImportDialog({ parts, chapters, scenes, onClose }: { parts: number; chapters: number; scenes: number; onClose: () => void }) {
  const from = useApp((s) => s.importedFrom);
  const warnings = useApp((s) => s.importWarnings);
  const counts = [...(parts > 1 ? [counted(parts, 'part', 'parts')] : []), counted(chapters, 'chapter', 'chapters'), counted(scenes, 'scene', 'scenes')];
  const listed = counts.length > 1 ? `${counts.slice(0, -1).join(', ')} and ${counts[counts.length - 1]}` : counts[0];
  return (
    <Modal
      title="Arrange it, then import"
      wide
      onClose={onClose}
      footer={
        <button className="ui-btn ui-btn-solid" onClick={onClose}>
          Start arranging
        </button>
      }
    >
      <p>
        <em>{from || 'Your manuscript'}</em> came through as {listed}.
      </p>
      <p>
        Chapters and scene breaks were found from the way the document is laid out, so some will be wrong — a heading that was never
        styled as one, or a line that only looked like a title. Sorting that out is what this step is for.
      </p>
      <div className="import-note">
        <p>
          <strong>Nothing has been saved yet.</strong> This step is for getting the shape right: moving chapters and scenes, splitting one
          where a break was missed, joining two that should not be apart, renaming what came through wrong.
        </p>
        <p>
          <strong>It is not the place to start writing.</strong> The whole app is around you and nothing stops you using it, but pictures
          cannot be added until the project has a folder to keep them in — and anything else you make now rides on an import you could
          still discard. Get the shape right, import, then write.
        </p>
      </div>
      {warnings.length > 0 && (
        <div className="import-warnings">
          <h3>Some things did not come across</h3>
          <ul>
            {warnings.map((w) => (
              <li key={w}>{w}</li>
            ))}
          </ul>
        </div>
      )}
      <p>
        When it reads the way it should, click <em>Import</em> in the bar at the top. You will choose where to keep the project, and you can
        carry on editing it afterwards.
      </p>
    </Modal>
  );
}
