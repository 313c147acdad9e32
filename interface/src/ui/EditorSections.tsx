// Collapsible editor sections whose open ones are remembered on this machine, one list of titles per
// editor. Shared by the book style editor and the print setup.
import { useCallback, useState, type ReactNode } from 'react';
import { Check, ChevronRight } from 'lucide-react';

export function readOpen(key: string, defaults: string[]): string[] {
  try {
    const raw = localStorage.getItem(key);
    if (raw === null) return defaults;
    const value: unknown = JSON.parse(raw);
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : defaults;
  } catch {
    return defaults;
  }
}

/** The open section titles of one editor, written back on every change. */
export function useOpenSections(key: string, defaults: string[]) {
  const [open, setOpen] = useState(() => readOpen(key, defaults));
  const toggle = useCallback(
    (title: string) =>
      setOpen((list) => {
        const next = list.includes(title) ? list.filter((t) => t !== title) : [...list, title];
        try {
          localStorage.setItem(key, JSON.stringify(next));
        } catch {
          // The choice lasts until the view closes.
        }
        return next;
      }),
    [key],
  );
  return { isOpen: (title: string) => open.includes(title), toggle };
}

export function EditorSection({
  title,
  open,
  onToggle,
  setHere,
  children,
}: {
  title: string;
  open: boolean;
  onToggle: () => void;
  /** Shows the tick badge of a setting made for one chapter. */
  setHere?: boolean;
  children: ReactNode;
}) {
  return (
    <section className={`editor-section${open ? ' open' : ''}`}>
      <button className="editor-section-head" aria-expanded={open} onClick={onToggle}>
        <ChevronRight size={13} aria-hidden className="editor-section-chevron" />
        <span>{title}</span>
        {setHere && (
          <span className="editor-section-badge" title="Set for this chapter">
            <Check size={11} aria-hidden />
          </span>
        )}
      </button>
      {open && <div className="editor-section-body">{children}</div>}
    </section>
  );
}

/** A slider with its value: two decimals, except whole numbers whose unit is not "×"; then the unit. */
export function SliderControl({
  label,
  value,
  min,
  max,
  step,
  unit = '',
  onChange,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  unit?: string;
  onChange: (value: number) => void;
}) {
  const shown = unit !== '×' && Number.isInteger(value) ? String(value) : value.toFixed(2);
  return (
    <label className="editor-control">
      <span className="editor-control-label">
        {label}
        <span className="editor-control-value">
          {shown}
          {unit}
        </span>
      </span>
      <input type="range" min={min} max={max} step={step} value={value} onChange={(e) => onChange(Number(e.target.value))} />
    </label>
  );
}

export function SelectControl<T extends string | number>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly (readonly [T, string])[];
  onChange: (value: T) => void;
}) {
  return (
    <label className="editor-control">
      <span className="editor-control-label">{label}</span>
      <select
        className="ui-select"
        value={String(value)}
        onChange={(e) => {
          const chosen = options.find(([v]) => String(v) === e.target.value);
          if (chosen) onChange(chosen[0]);
        }}
      >
        {options.map(([v, text]) => (
          <option key={String(v)} value={String(v)}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

export function TickControl({ label, checked, onChange }: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="editor-tick">
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      {label}
    </label>
  );
}
