// The centre of the writing rails: the scene editor, or the corkboard or outline of the same manuscript.
// A research note is no part of the manuscript: its area has the editor's own header only, with the
// note's title, and none of the scene's views or word count.
import { useRef, useState } from 'react';
import { findScene, useApp } from '../store';
import { SceneEditor } from '../editor/SceneEditor';
import { Corkboard } from '../planning/Corkboard';
import { Outline } from '../planning/Outline';

type CentreView = 'editor' | 'corkboard' | 'outline';

export function WritingArea({ typewriter }: { typewriter: boolean }) {
  const [view, setView] = useState<CentreView>('editor');
  const words = useApp((s) => findScene(s.manuscript, s.selectedSceneId)?.wordCount ?? 0);
  const notes = useApp((s) => s.rail === 'research');
  const area = useRef<HTMLDivElement>(null);
  const choose = (v: CentreView) => {
    setView(v);
    if (v !== 'editor') area.current?.scrollTo({ top: 0 });
  };
  // One tree for both, so that the editor is the same one on either rail.
  return (
    <div className={`writing-area${notes ? ' notes-area' : ''}`} ref={area}>
      {!notes && (
        <div className="writing-head" role="group" aria-label="Writing area">
          <div className="view-switch" role="group" aria-label="View">
            {(['editor', 'corkboard', 'outline'] as const).map((v) => (
              <button key={v} className={`ui-chip-btn${view === v ? ' ui-btn-on' : ''}`} aria-pressed={view === v} onClick={() => choose(v)}>
                {v === 'editor' ? 'Editor' : v === 'corkboard' ? 'Corkboard' : 'Outline'}
              </button>
            ))}
          </div>
          <span className="word-count">{words.toLocaleString()} words</span>
        </div>
      )}
      {notes || view === 'editor' ? <SceneEditor typewriter={typewriter} /> : view === 'corkboard' ? <Corkboard /> : <Outline />}
    </div>
  );
}
