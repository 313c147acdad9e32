// The print setup's building blocks: the remembered open sections, labelled selects, sliders and tick
// boxes, and the picture box with its readings.
import { useEffect, useState, type ReactNode } from 'react';
import { AlertTriangle } from 'lucide-react';
import { pictureSize } from '../pictures/store';
import { usePictureUrl } from '../pictures/usePictureUrl';
import { useOpenSections } from '../ui/EditorSections';
import { prefKey } from '../store';
import { gradePicture, type PrintBox } from './geometry';
import type { Choice } from './looks';
import { printsAt, readingLine, sliderValue } from './setupEdits';

/** The open section titles, remembered on this machine; "Theme" and "Paper" start open. */
export const usePrintSections = () => useOpenSections(prefKey('printSections'), ['Theme', 'Paper']);

export const Note = ({ children }: { children: ReactNode }) => <p className="ps-note">{children}</p>;

/** Choices without a group first, then one group per group name, in the order they first appear. */
export function Select({ label, value, choices, onChange }: { label: string; value: string; choices: readonly Choice[]; onChange: (v: string) => void }) {
  const groups = [...new Set(choices.flatMap((c) => (c.group ? [c.group] : [])))];
  const option = (c: Choice) => (
    <option key={c.value} value={c.value}>
      {c.label}
    </option>
  );
  return (
    <label className="ps-field">
      <span>{label}</span>
      <select className="ui-select" aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
        {choices.filter((c) => !c.group).map(option)}
        {groups.map((g) => (
          <optgroup key={g} label={g}>
            {choices.filter((c) => c.group === g).map(option)}
          </optgroup>
        ))}
        {!choices.some((c) => c.value === value) && <option value={value}>{value}</option>}
      </select>
    </label>
  );
}

export function Slider(props: { label: string; value: number; min: number; max: number; step: number; unit: string; warn?: boolean; onChange: (v: number) => void }) {
  const { label, value, min, max, step, unit, warn, onChange } = props;
  return (
    <label className="ps-slider">
      <span className="ps-slider-head">
        <span>{label}</span>
        <span className={warn ? 'ps-value ps-danger' : 'ps-value'}>{sliderValue(value, unit)}</span>
      </span>
      <input type="range" aria-label={label} min={min} max={max} step={step} value={value} onChange={(e) => onChange(Number(e.target.value))} />
    </label>
  );
}

export function Tick({ label, checked, onChange }: { label: string; checked: boolean; onChange: (v: boolean) => void }) {
  return (
    <label className="ps-tick">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

/** The natural size of a picture, re-read when the name changes; a late answer for an older name is dropped. */
function usePictureSize(projectId: string | null, folder: string | null, name: string) {
  const [size, setSize] = useState<{ name: string; width: number; height: number } | undefined>();
  useEffect(() => {
    if (!projectId || !name) return;
    let current = true;
    void pictureSize(projectId, folder, name).then((s) => current && setSize(s ? { name, ...s } : { name, width: 0, height: 0 }));
    return () => {
      current = false;
    };
  }, [projectId, folder, name]);
  return size?.name === name ? size : { width: 0, height: 0 };
}

function Thumbnail({ projectId, folder, name }: { projectId: string | null; folder: string | null; name: string }) {
  const url = usePictureUrl(projectId, folder, name);
  if (url) return <img className="ps-thumb" src={url} alt="" />;
  // Null while it is read; none at all for a file that is gone or a drawing the window will not show.
  return <span className="ps-thumb-wait">{url === null ? 'Loading…' : 'No preview'}</span>;
}

/** A named picture with Choose or Replace (and Remove where offered), or the place's empty text. */
export function PictureBox(props: { projectId: string | null; folder: string | null; file: string; empty: string; onChoose: () => void; onRemove?: () => void }) {
  const { projectId, folder, file, empty, onChoose, onRemove } = props;
  return (
    <div className="ps-picture">
      {file ? <Thumbnail projectId={projectId} folder={folder} name={file} /> : <span className="ps-empty">{empty}</span>}
      <div className="ps-picture-actions">
        <button className="ui-btn ui-btn-outline" onClick={onChoose}>
          {file ? 'Replace' : 'Choose'}
        </button>
        {file && onRemove && (
          <button className="ui-btn ui-btn-outline" onClick={onRemove}>
            Remove
          </button>
        )}
      </div>
    </div>
  );
}

/** What the art needs at its placement, and whether the named picture has the pixels for it. */
export function ArtReading({ projectId, folder, file, box, showPrintsAt }: { projectId: string | null; folder: string | null; file: string; box: PrintBox | undefined; showPrintsAt: boolean }) {
  const size = usePictureSize(projectId, folder, file);
  if (!box) return null;
  const line = file ? readingLine(gradePicture(file, size.width, size.height, box)) : undefined;
  return (
    <>
      {showPrintsAt && <p className="ps-reading">{printsAt(box)}</p>}
      {line &&
        (line.kind === 'poor' ? (
          <p className="ps-poor" role="note">
            <AlertTriangle size={13} aria-hidden />
            <span>
              <strong>{line.ppi}</strong>
              {line.rest}
            </span>
          </p>
        ) : (
          <p className={`ps-reading ps-${line.kind}`}>{line.text}</p>
        ))}
    </>
  );
}
