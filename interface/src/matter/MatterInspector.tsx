// The "Scene" tab while a matter page is selected: its title, kind and the exports it goes into.
import { getApp, findById, useApp } from '../store';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, TYPING_PAUSE_MS } from '../ui/LiveField';
import type { ReactNode } from 'react';
import { FROM_TITLE_LABEL, matterKind, matterKindHint, matterKinds } from './kinds';
import './matter.css';

/** `copies` is the kept copies' buttons, handed in by the shell. */
export function MatterInspector({ copies }: { copies: ReactNode }) {
  const page = useApp((s) => findById(s.matter, s.selectedMatterId));
  if (!page) return <p className="panel-empty">No page selected.</p>;
  const patch = getApp().patchMatter;
  return (
    <div className="matter-inspector">
      <h3 className="matter-inspector-title">{page.title}</h3>
      <p className="hint">{page.position === 'front' ? 'Front matter' : 'Back matter'}</p>
      <label className="field">
        <span className="field-label">Title</span>
        <LiveInput
          key={page.id}
          className="ui-field"
          value={page.title}
          pause={TYPING_PAUSE_MS}
          onText={(title) => patch(page.id, { title })}
          target={{ kind: 'matter', id: page.id, key: 'title' }}
          onKeyDown={leaveOnEnterOrEscape}
        />
      </label>
      <label className="field">
        <span className="field-label">Kind of page</span>
        <select
          className="ui-select"
          aria-label="Kind of page"
          value={page.kind ?? ''}
          onChange={(e) => void patch(page.id, { kind: e.target.value === '' ? undefined : e.target.value })}
        >
          <option value="">{FROM_TITLE_LABEL}</option>
          {matterKinds.map((k) => (
            <option key={k.kind} value={k.kind}>
              {k.label}
            </option>
          ))}
        </select>
        <span className="hint">{matterKindHint(matterKind(page))}</span>
      </label>
      <label className="field">
        <span className="field-label">Include in</span>
        <select
          className="ui-select"
          aria-label="Include in"
          value={page.includeIn ?? ''}
          onChange={(e) => void patch(page.id, { includeIn: e.target.value === '' ? undefined : (e.target.value as 'ebook' | 'print') })}
        >
          <option value="">The ebook and the paperback</option>
          <option value="ebook">The ebook only</option>
          <option value="print">The paperback only</option>
        </select>
        <span className="hint">Your Compile export always carries every page, whichever you choose.</span>
      </label>
      {copies}
    </div>
  );
}
