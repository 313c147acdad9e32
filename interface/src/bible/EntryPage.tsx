// An entry's page in the centre of its type's rail: portrait, names, summary, fields, relationships
// and gallery.
import { useRef, useState } from 'react';
import { Pencil, Plus, Trash2, X } from 'lucide-react';
import { getApp, useApp } from '../store';
import { flushPendingWrites } from '../db/pending';
import { usePrompt, useConfirm } from '../ui/Modal';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, LiveTextArea, TYPING_PAUSE_MS } from '../ui/LiveField';
import type { EntityField, EntityRow, EntityType } from '../db/types';
import { galleryImages, initials, portraitName, relationshipRows, typeInfo } from './entries';
import { PictureViewer, usePicture, type Viewing } from './pictures';
import { RelationshipDialog, type RelationshipTarget } from './RelationshipDialog';
import { RenameDialog } from './RenameDialog';
import { countMentions } from './repository';
import './bible.css';

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** The field groups in the order in which they first occur. */
export function fieldGroups(fields: EntityField[]): [string, EntityField[]][] {
  const groups = new Map<string, EntityField[]>();
  for (const f of fields) groups.set(f.group, [...(groups.get(f.group) ?? []), f]);
  return [...groups];
}

/** The portrait in its type's frame, or the tint with the name's first letters. */
export function Portrait({ entry, width, onView }: { entry: EntityRow; width: string; onView: (v: Viewing) => void }) {
  const name = portraitName(entry);
  const url = usePicture(name);
  return (
    <div className="entry-portrait entity-tint" data-entity-type={entry.type} style={{ width, aspectRatio: String(typeInfo(entry.type).frame) }}>
      {url && name ? (
        <button className="entry-portrait-view" title="View full size" onClick={() => onView({ name, caption: '' })}>
          <img src={url} alt="" />
        </button>
      ) : (
        <span className="entry-portrait-initials">{initials(entry.name)}</span>
      )}
    </div>
  );
}

/** A field value: a text area that grows with its content. */
function FieldValue({ entry, field, store }: { entry: EntityRow; field: EntityField; store: (value: string) => unknown }) {
  const fit = (el: HTMLTextAreaElement | null) => {
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${el.scrollHeight}px`;
  };
  return (
    <LiveTextArea
      rows={1}
      ref={fit}
      className="ui-field entry-field-value"
      aria-label={field.label}
      placeholder="—"
      value={field.value}
      onText={store}
      target={{ kind: 'entryField', id: entry.id, key: field.id }}
      onInput={(e) => fit(e.currentTarget)}
      onKeyDown={leaveOnEnterOrEscape}
    />
  );
}

function Fields({ entry, ask }: { entry: EntityRow; ask: (title: string, placeholder?: string) => Promise<string | null> }) {
  const app = getApp();
  // The list as last stored from here, so quick keystrokes in two fields never undo each other.
  const latest = useRef(entry.fields);
  latest.current = entry.fields;
  const store = (fields: EntityField[]) => {
    latest.current = fields;
    void app.patchEntity(entry.id, { fields });
  };
  const addField = async (group: string) => {
    const label = await ask(`New field in ${group}`, 'Field name');
    if (label) await app.addField(entry.id, group, label);
  };
  const addSection = async () => {
    const group = await ask('New section', 'Section name');
    if (!group) return;
    const label = await ask(`First field in ${group}`, 'Field name');
    if (label) await app.addField(entry.id, group, label);
  };
  return (
    <>
      <div className="entry-fields">
        {fieldGroups(entry.fields).map(([group, fields]) => (
          <section key={group} className="entry-group">
            <h3>{group}</h3>
            {fields.map((f) => (
              <div key={f.id} className="entry-field">
                <div className="entry-field-head">
                  <span>{f.label}</span>
                  <button
                    className="ui-icon-btn ui-icon-btn-sm reveal"
                    aria-label={`Remove ${f.label}`}
                    title={`Remove ${f.label}`}
                    onClick={() => store(latest.current.filter((x) => x.id !== f.id))}
                  >
                    <X size={12} aria-hidden />
                  </button>
                </div>
                <FieldValue entry={entry} field={f} store={(value) => app.setEntityFieldValue(entry.id, f.id, value)} />
              </div>
            ))}
            <button className="ui-btn entry-add-field" onClick={() => void addField(group)}>
              <Plus size={12} aria-hidden /> Add field
            </button>
          </section>
        ))}
      </div>
      <button className="ui-btn ui-btn-outline" onClick={() => void addSection()}>
        <Plus size={12} aria-hidden /> Add section
      </button>
    </>
  );
}

export function Relationships({ entry, onOpen }: { entry: EntityRow; onOpen: (t: RelationshipTarget) => void }) {
  const entries = useApp((s) => s.entities);
  const rows = relationshipRows(entries, entry.id);
  const alone = entries.length < 2;
  return (
    <section className="entry-section entry-relationships">
      <h3>Relationships</h3>
      {rows.length === 0 && <p className="muted">Nobody yet.</p>}
      {rows.map((r) => (
        <div key={`${r.ownerId}:${r.id}`} className="relation-row">
          <div className="relation-line">
            <span className="relation-name">{r.otherName}</span>
            <span className="relation-pill">{r.label || 'related'}</span>
            <span className="relation-gap" />
            <button className="ui-icon-btn ui-icon-btn-sm reveal" title="Edit relationship" aria-label="Edit relationship" onClick={() => onOpen({ mode: 'edit', ownerId: r.ownerId, relationshipId: r.id })}>
              <Pencil size={12} aria-hidden />
            </button>
            <button className="ui-icon-btn ui-icon-btn-sm reveal" title="Remove relationship" aria-label="Remove relationship" onClick={() => void getApp().removeRelation(r.ownerId, r.id)}>
              <X size={12} aria-hidden />
            </button>
          </div>
          {r.note && <p className="relation-note">{r.note}</p>}
        </div>
      ))}
      <button className="ui-btn ui-btn-outline" disabled={alone} onClick={() => onOpen({ mode: 'add', ownerId: entry.id })}>
        {alone ? 'Create another entry first' : 'Add relationship'}
      </button>
    </section>
  );
}

function GalleryTile({ entry, name, caption, onView }: { entry: EntityRow; name: string; caption: string; onView: (v: Viewing) => void }) {
  const url = usePicture(name);
  const app = getApp();
  return (
    <div className="gallery-tile">
      <div className="gallery-picture">
        {url ? (
          <button className="gallery-view" title="View full size" onClick={() => onView({ name, caption })}>
            <img src={url} alt={caption} />
          </button>
        ) : (
          <span className="muted">{url === undefined ? 'missing' : ''}</span>
        )}
        <button className="gallery-remove reveal" aria-label="Remove image" title="Remove image" onClick={() => void app.removeEntityImage(entry.id, name)}>
          <X size={12} aria-hidden />
        </button>
      </div>
      <LiveInput
        className="ui-field gallery-caption"
        aria-label="Caption"
        placeholder="Add a caption"
        value={caption}
        onText={(c) => app.setImageCaption(entry.id, name, c)}
        target={{ kind: 'caption', id: entry.id, key: name }}
        onKeyDown={leaveOnEnterOrEscape}
      />
    </div>
  );
}

function Page({ entry }: { entry: EntityRow }) {
  const app = getApp();
  const [viewing, setViewing] = useState<Viewing | null>(null);
  const [relation, setRelation] = useState<RelationshipTarget | null>(null);
  const [renaming, setRenaming] = useState(false);
  const prompt = usePrompt();
  const confirm = useConfirm();
  const hasPortrait = portraitName(entry) !== undefined;
  const gallery = galleryImages(entry);

  const remove = async () => {
    await flushPendingWrites('editor');
    const count = [...(await countMentions(entry.projectId, entry.id)).values()].reduce((a, b) => a + b, 0);
    const quoted = `"${entry.name}"`;
    const body =
      count === 0
        ? `${quoted} will be removed. No linked text will change.`
        : `${quoted} will be removed and its ${count} linked ${plural(count, 'mention', 'mentions')} will be unlinked. The words stay in your manuscript, but they will no longer open a panel.`;
    if (!(await confirm.ask('Delete this entry?', body))) return;
    const n = await app.deleteEntityEverywhere(entry.id);
    app.setNotice(n === 0 ? 'Deleted.' : `Deleted and unlinked in ${n} ${plural(n, 'scene', 'scenes')}.`);
  };

  return (
    <div className="entry-page" data-testid="entry-page">
      <div className="entry-top">
        <div className="entry-portrait-block">
          <Portrait entry={entry} width={entry.type === 'character' ? '12rem' : '16rem'} onView={setViewing} />
          <div className="entry-portrait-actions">
            <button className="ui-btn ui-btn-outline" onClick={() => void app.setPortrait(entry.id)}>
              {hasPortrait ? 'Replace' : 'Portrait'}
            </button>
            {hasPortrait && (
              <button className="ui-icon-btn ui-icon-btn-sm" title="Remove portrait" aria-label="Remove portrait" onClick={() => void app.clearPortrait(entry.id)}>
                <Trash2 size={13} aria-hidden />
              </button>
            )}
          </div>
        </div>
        <div className="entry-names">
          <h1 className="entry-name">{entry.name}</h1>
          <LiveTextArea
            key={`role-${entry.id}`}
            className="ui-field entry-role"
            rows={2}
            placeholder="Role"
            aria-label="Role"
            value={entry.role}
            pause={TYPING_PAUSE_MS}
            onText={(role) => app.patchEntity(entry.id, { role })}
            target={{ kind: 'entry', id: entry.id, key: 'role' }}
            onKeyDown={leaveOnEnterOrEscape}
          />
          <div className="entry-aliases">
            <span className="muted">Also called</span>{' '}
            {entry.aliases.length ? entry.aliases.map((a) => <span key={a} className="entry-pill">{a}</span>) : <em>none</em>}
          </div>
          <div className="entry-name-actions">
            <button className="ui-btn ui-btn-outline" onClick={() => setRenaming(true)}>Rename</button>
            <button className="ui-btn ui-btn-outline" onClick={() => void remove()}>Delete</button>
          </div>
        </div>
      </div>
      <LiveTextArea
        key={`summary-${entry.id}`}
        className="ui-field entry-summary"
        rows={5}
        placeholder="A sentence or two."
        aria-label="Summary"
        value={entry.summary}
        pause={TYPING_PAUSE_MS}
        onText={(summary) => app.patchEntity(entry.id, { summary })}
        target={{ kind: 'entry', id: entry.id, key: 'summary' }}
      />
      <Fields entry={entry} ask={prompt.ask} />
      <Relationships entry={entry} onOpen={setRelation} />
      <section className="entry-section">
        <h3>Gallery</h3>
        <div className="gallery-grid">
          {gallery.map((g) => (
            <GalleryTile key={g.name} entry={entry} name={g.name} caption={g.caption} onView={setViewing} />
          ))}
          <button className="gallery-add" onClick={() => void app.addEntityImage(entry.id)}>
            <Plus size={16} aria-hidden /> Add
          </button>
        </div>
      </section>
      {viewing && <PictureViewer picture={viewing} onClose={() => setViewing(null)} />}
      {relation && <RelationshipDialog target={relation} onClose={() => setRelation(null)} />}
      {renaming && <RenameDialog entry={entry} onClose={() => setRenaming(false)} />}
      {prompt.dialog}
      {confirm.dialog}
    </div>
  );
}

export function EntryPage({ type }: { type: EntityType }) {
  const entry = useApp((s) => s.entities.find((e) => e.id === s.selectedEntityId));
  if (!entry || entry.type !== type) {
    return <p className="panel-empty entry-empty">Select a {typeInfo(type).singular.toLowerCase()} on the left, or create one.</p>;
  }
  return (
    <div className="entry-scroll">
      <Page key={entry.id} entry={entry} />
    </div>
  );
}
