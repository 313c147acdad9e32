import { useState } from 'react';
import { Info } from 'lucide-react';
import { AboutDialog } from '../about/AboutDialog';
import { useAppIdentity } from '../about/identity';
import { entityColourNames, type Appearance, type Palette } from '../store/prefs';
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
          <div key={type} className="swatch-row">
            <span className="swatch-label">{plural}</span>
            {entityColourNames.map((colour) => (
              <button
                key={colour}
                title={colour}
                aria-label={`${plural}: ${colour}`}
                aria-pressed={appearance.entityColors[type] === colour}
                className={`swatch${appearance.entityColors[type] === colour ? ' chosen' : ''}`}
                style={{ background: entityPalette[colour].dot }}
                onClick={() => onChange({ ...appearance, entityColors: { ...appearance.entityColors, [type]: colour } })}
              />
            ))}
          </div>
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
