import { useRef, useState, type KeyboardEvent } from 'react';
import { Info } from 'lucide-react';
import { AboutDialog } from '../about/AboutDialog';
import { useAppIdentity } from '../about/identity';
import { entityColourNames, type Appearance, type EntityColour, type Palette } from '../store';
import { entityPalette } from '../bible/entityColours';
import { ProjectFileSection } from '../project/ProjectFileSection';

const types: [keyof Appearance['entityColors'], string][] = [
  ['character', 'Characters'],
  ['location', 'Locations'],
  ['item', 'Items'],
  ['faction', 'Factions'],
  ['lore', 'Lore'],
];

function Choice<T extends string>({ options, value, onChange }: { options: T[]; value: T; onChange: (v: T) => void }) {
  return (
    <div className="choice-row">
      {options.map((o) => (
        <button key={o} className={`ui-btn ui-btn-outline${o === value ? ' ui-btn-on' : ''}`} aria-pressed={o === value} onClick={() => onChange(o)}>
          {o}
        </button>
      ))}
    </div>
  );
}

export function SettingsTab({ appearance, onChange }: { appearance: Appearance; onChange: (a: Appearance) => void }) {
  const { name, version } = useAppIdentity();
  const [about, setAbout] = useState(false);
  const palettes: Palette[] = ['paper', 'ink'];
  return (
    <div className="settings-tab">
      <h3>Appearance</h3>
      <p className="hint">Sidebars and editor theme independently.</p>
      <div className="setting">
        <span>Sidebars</span>
        <Choice options={palettes} value={appearance.chrome} onChange={(chrome) => onChange({ ...appearance, chrome })} />
      </div>
      <div className="setting">
        <span>Editor</span>
        <Choice options={palettes} value={appearance.editor} onChange={(editor) => onChange({ ...appearance, editor })} />
      </div>
      <div className="setting">
        <span>Mention highlights</span>
        <p className="hint">How characters and places look in the editor.</p>
        <Choice options={['always', 'hover', 'off']} value={appearance.mentions} onChange={(mentions) => onChange({ ...appearance, mentions })} />
      </div>
      <div className="setting">
        <span>Entity colors</span>
        <p className="hint">Used for mentions in the editor and for avatars.</p>
        {types.map(([type, plural]) => (
          <SwatchGroup
            key={type}
            label={plural}
            value={appearance.entityColors[type]}
            onChange={(colour) => onChange({ ...appearance, entityColors: { ...appearance.entityColors, [type]: colour } })}
          />
        ))}
      </div>
      <ProjectFileSection />
      <footer className="settings-footer">
        <span>
          {name} {version}
        </span>
        <button className="ui-icon-btn ui-icon-btn-sm" title={`About ${name}`} aria-label={`About ${name}`} onClick={() => setAbout(true)}>
          <Info size={14} aria-hidden />
        </button>
      </footer>
      {about && <AboutDialog onClose={() => setAbout(false)} />}
    </div>
  );
}

/** One Tab stop per group, as a radio group: the arrows move the choice within it. */
function SwatchGroup({ label, value, onChange }: { label: string; value: EntityColour; onChange: (c: EntityColour) => void }) {
  const row = useRef<HTMLDivElement>(null);
  const move = (e: KeyboardEvent, at: number) => {
    const step = e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : e.key === 'ArrowLeft' || e.key === 'ArrowUp' ? -1 : 0;
    const jump = e.key === 'Home' ? 0 : e.key === 'End' ? entityColourNames.length - 1 : null;
    if (!step && jump === null) return;
    e.preventDefault();
    const next = jump ?? (at + step + entityColourNames.length) % entityColourNames.length;
    onChange(entityColourNames[next]);
    row.current?.querySelectorAll<HTMLElement>('[role=radio]')[next]?.focus();
  };
  return (
    <div className="swatch-row">
      <span className="swatch-label" id={`swatches-${label}`}>
        {label}
      </span>
      <div ref={row} className="swatches" role="radiogroup" aria-labelledby={`swatches-${label}`}>
        {entityColourNames.map((colour, i) => (
          <button
            key={colour}
            type="button"
            role="radio"
            title={colour}
            aria-label={`${label}: ${colour}`}
            aria-checked={value === colour}
            tabIndex={value === colour ? 0 : -1}
            className={`swatch${value === colour ? ' chosen' : ''}`}
            style={{ background: entityPalette[colour].dot }}
            onClick={() => onChange(colour)}
            onKeyDown={(e) => move(e, i)}
          />
        ))}
      </div>
    </div>
  );
}
