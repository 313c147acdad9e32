// The centre of the writing rails: the scene editor, or the corkboard or outline of the same manuscript.
import { useRef, useState } from 'react';
import { findScene, useApp } from '../store';
import { SceneEditor } from '../editor/SceneEditor';
import { Corkboard } from '../planning/Corkboard';
import { Outline } from '../planning/Outline';

type CentreView = 'editor' | 'corkboard' | 'outline';

export function WritingArea({ typewriter }: { typewriter: boolean }) {
  const [view, setView] = useState<CentreView>('editor');
  const words = useApp((s) => findScene(s.manuscript, s.selectedSceneId)?.wordCount ?? 0);
  const area = useRef<HTMLDivElement>(null);
  const choose = (v: CentreView) => {
    setView(v);
    if (v !== 'editor') area.current?.scrollTo({ top: 0 });
  };
  return (
    <div className="writing-area" ref={area}>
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
      {view === 'editor' ? <SceneEditor typewriter={typewriter} /> : view === 'corkboard' ? <Corkboard /> : <Outline />}
    </div>
  );
}
