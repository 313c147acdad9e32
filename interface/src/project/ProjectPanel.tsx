// The Project tab: title, author, word target, cover, scene fields, parts, and closing the project.
import { useEffect, useState, type ReactNode } from 'react';
import { Trash2 } from 'lucide-react';
import type { ProjectRow } from '../db/types';
import { NO_FOLDER_NOTICE } from '../pictures/store';
import { choosePictureFile, importPicture, pictureUrl, removePicture } from '../pictures/store';
import { getApp, useApp } from '../store';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, TYPING_PAUSE_MS } from '../ui/LiveField';
import { useConfirm } from '../ui/Modal';
import { CloseProjectDialog } from './CloseProjectDialog';
import { failureText } from './projectFile';
import './project.css';

const digits = (text: string) => text.replace(/\D/g, '');

function Cover({ project, folder }: { project: ProjectRow; folder: string | null }) {
  const name = project.coverImage ?? '';
  const [url, setUrl] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let live = true;
    setUrl(undefined);
    if (!name) return;
    void pictureUrl(project.id, folder, name).then(
      (u) => live && setUrl(u ?? null),
      () => live && setUrl(null),
    );
    return () => {
      live = false;
    };
  }, [project.id, folder, name]);

  const choose = async () => {
    if (!folder) {
      getApp().setNotice(NO_FOLDER_NOTICE);
      return;
    }
    try {
      const path = await choosePictureFile();
      if (!path) return;
      const added = await importPicture(project.id, folder, path);
      await getApp().patchProject({ coverImage: added });
      if (name) await removePicture(project.id, folder, name);
    } catch (e) {
      getApp().setNotice(failureText(e));
    }
  };

  const remove = async () => {
    try {
      await getApp().patchProject({ coverImage: undefined });
      await removePicture(project.id, folder, name);
    } catch (e) {
      getApp().setNotice(failureText(e));
    }
  };

  let picture;
  if (!name) picture = <div className="cover-box">No cover</div>;
  else if (url) picture = <img className="cover-picture" src={url} alt="Cover" />;
  else if (url === null) picture = <div className="cover-box missing">Image missing from the project folder</div>;
  else picture = <div className="cover-box" />;

  return (
    <div className="setting cover" data-testid="cover">
      <span>Cover</span>
      {picture}
      <div className="choice-row">
        <button className="ui-btn ui-btn-outline" onClick={() => void choose()}>{name ? 'Replace' : 'Choose'}</button>
        {name && (
          <button className="ui-btn ui-btn-outline" onClick={() => void remove()}>Remove</button>
        )}
      </div>
      {!folder && <p className="hint">Save this project to a folder first — the image is copied in beside the manuscript.</p>}
    </div>
  );
}

function partDeleteBody(title: string, chapters: number): string {
  if (chapters === 0) return `"${title}" will be removed.`;
  return `"${title}" will be removed along with its ${chapters} ${chapters === 1 ? 'chapter' : 'chapters'} and every scene inside them. This cannot be undone.`;
}

/** `sceneFields` is the settings of the scenes' own fields, handed in by the shell. */
export function ProjectPanel({ sceneFields }: { sceneFields: ReactNode }) {
  const project = useApp((s) => s.projects.find((p) => p.id === s.currentProjectId));
  const parts = useApp((s) => s.manuscript?.parts);
  const folder = useApp((s) => s.filePath);
  const { ask, dialog } = useConfirm();
  const [closing, setClosing] = useState(false);
  if (!project) return <p className="panel-empty">No project open.</p>;

  const removePart = async (id: string, title: string, chapters: number) => {
    if (await ask('Delete this part?', partDeleteBody(title, chapters))) await getApp().removePart(id);
  };

  return (
    <div className="project-panel">
      <h3>Project</h3>
      <label className="ui-label">
        Title
        <LiveInput
          key={`title-${project.id}`}
          className="ui-field"
          value={project.title}
          pause={TYPING_PAUSE_MS}
          onText={(title) => getApp().patchProject({ title })}
          target={{ kind: 'project', id: project.id, key: 'title' }}
          onKeyDown={leaveOnEnterOrEscape}
        />
      </label>
      <label className="ui-label">
        Author
        <LiveInput
          key={`author-${project.id}`}
          className="ui-field"
          placeholder="For the title page"
          value={project.author}
          pause={TYPING_PAUSE_MS}
          onText={(author) => getApp().patchProject({ author })}
          target={{ kind: 'project', id: project.id, key: 'author' }}
          onKeyDown={leaveOnEnterOrEscape}
        />
      </label>
      <label className="ui-label">
        Word target
        <LiveInput
          className="ui-field"
          inputMode="numeric"
          value={String(project.targetWords)}
          keep={digits}
          onText={(text) => getApp().patchProject({ targetWords: Number(text) || 0 })}
          target={{ kind: 'targetWords', id: project.id, key: '' }}
        />
      </label>
      <Cover project={project} folder={folder} />
      {sceneFields}
      <div className="setting project-parts">
        <span>Parts</span>
        {(parts ?? []).map((part) => (
          <div key={part.id} className="part-row">
            <LiveInput
              className="ui-field"
              aria-label="Part title"
              value={part.title}
              onText={(title) => getApp().patchPart(part.id, { title })}
              target={{ kind: 'part', id: part.id, key: '' }}
            />
            <button
              className="ui-icon-btn ui-icon-btn-sm"
              aria-label={`Delete ${part.title}`}
              title={`Delete ${part.title}`}
              onClick={() => void removePart(part.id, part.title, part.chapters.length)}
            >
              <Trash2 size={13} aria-hidden />
            </button>
          </div>
        ))}
      </div>
      <button className="ui-btn ui-btn-outline close-project" onClick={() => setClosing(true)}>Close this project</button>
      {closing && <CloseProjectDialog onClose={() => setClosing(false)} />}
      {dialog}
    </div>
  );
}
