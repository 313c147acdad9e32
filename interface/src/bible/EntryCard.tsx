// An entry as a card in a tab of the right-hand panel.
import { useState } from 'react';
import { getApp, useApp } from '../store';
import type { Id } from '../db/types';
import { galleryImages, relationshipRows, scenesMentioning } from './entries';
import { fieldGroups, Portrait } from './EntryPage';
import { PictureViewer, usePicture, type Viewing } from './pictures';
import './bible.css';

const SHOWN_SCENES = 3;
const SHOWN_PICTURES = 3;

function SmallTile({ name, caption, onView }: { name: string; caption: string; onView: (v: Viewing) => void }) {
  const url = usePicture(name);
  return (
    <button className="card-tile" title="View full size" onClick={() => onView({ name, caption })}>
      {url ? <img src={url} alt={caption} /> : <span className="muted">missing</span>}
    </button>
  );
}

export function EntryCard({ id }: { id: Id }) {
  const entry = useApp((s) => s.entities.find((e) => e.id === id));
  const entries = useApp((s) => s.entities);
  const manuscript = useApp((s) => s.manuscript);
  const [viewing, setViewing] = useState<Viewing | null>(null);
  const [showAll, setShowAll] = useState(false);
  if (!entry) return <p className="panel-empty">That entry no longer exists.</p>;
  const gallery = galleryImages(entry);
  const relations = relationshipRows(entries, entry.id);
  const scenes = scenesMentioning(manuscript, entry.id);
  const groups = fieldGroups(entry.fields.filter((f) => f.value.trim() !== '')).filter(([, fields]) => fields.length > 0);
  return (
    <div className="entry-card" data-testid="entry-card">
      <Portrait entry={entry} width={entry.type === 'character' ? '12rem' : '100%'} onView={setViewing} />
      <h2 className="entry-card-name">{entry.name}</h2>
      <div className="entry-card-pills">
        {entry.role.trim() !== '' && (
          <span className="entry-pill entity-tint" data-entity-type={entry.type}>
            {entry.role}
          </span>
        )}
        {entry.aliases.map((a) => (
          <span key={a} className="entry-pill">{a}</span>
        ))}
      </div>
      {entry.summary.trim() !== '' && <p className="entry-card-summary">{entry.summary}</p>}
      {gallery.length > 0 && (
        <section className="entry-card-section">
          <h3>Gallery</h3>
          <div className="card-tiles">
            {gallery.slice(0, SHOWN_PICTURES).map((g) => (
              <SmallTile key={g.name} name={g.name} caption={g.caption} onView={setViewing} />
            ))}
            {gallery.length > SHOWN_PICTURES && <span className="card-tile card-more">+{gallery.length - SHOWN_PICTURES}</span>}
          </div>
        </section>
      )}
      {groups.map(([group, fields]) => (
        <section key={group} className="entry-card-section">
          <h3>{group}</h3>
          <dl className="entry-card-fields">
            {fields.map((f) => (
              <div key={f.id}>
                <dt>{f.label}</dt>
                <dd>{f.value}</dd>
              </div>
            ))}
          </dl>
        </section>
      ))}
      {relations.length > 0 && (
        <section className="entry-card-section">
          <h3>Relationships</h3>
          {relations.map((r) => (
            <p key={`${r.ownerId}:${r.id}`} className="entry-card-relation">
              <span className="relation-name">{r.otherName}</span>
              {r.label ? ` — ${r.label}` : ''}
            </p>
          ))}
        </section>
      )}
      <section className="entry-card-section">
        {scenes.length === 0 ? (
          <p className="muted">Not mentioned yet.</p>
        ) : (
          <>
            <h3>
              Appears in {scenes.length} {scenes.length === 1 ? 'scene' : 'scenes'}
            </h3>
            {(showAll ? scenes : scenes.slice(0, SHOWN_SCENES)).map((s) => (
              <button key={s.id} className="entry-card-scene" onClick={() => getApp().selectScene(s.id)}>
                {s.title}
              </button>
            ))}
            {!showAll && scenes.length > SHOWN_SCENES && (
              <button className="ui-btn" onClick={() => setShowAll(true)}>
                Show all {scenes.length}
              </button>
            )}
          </>
        )}
      </section>
      {viewing && <PictureViewer picture={viewing} onClose={() => setViewing(null)} />}
    </div>
  );
}
