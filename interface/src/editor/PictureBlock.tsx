// How a picture block looks: the picture itself in notes, a one-line strip in scenes and matter pages.
import { createContext, useContext, useEffect, useState } from 'react';
import { NodeViewWrapper, type ReactNodeViewProps } from '@tiptap/react';
import { Eye, ImageOff } from 'lucide-react';
import { Modal } from '../ui/Modal';
import { usePictureUrl as useStoredPictureUrl } from '../pictures/usePictureUrl';
import { placementLabels, placements, type BundleImageOptions, type Placement, type ResolutionNote } from './extensions/bundleImage';

export interface PictureContextValue {
  projectId: string | null;
  folder: string | null;
  kind: 'scene' | 'matter' | 'note';
}

export const PictureContext = createContext<PictureContextValue>({ projectId: null, folder: null, kind: 'scene' });

/** The display address of a picture; null while asked, undefined when there is none. */
function usePictureUrl(name: string): string | null | undefined {
  const { projectId, folder } = useContext(PictureContext);
  return useStoredPictureUrl(projectId, folder, name);
}

const gradeClass: Record<ResolutionNote['grade'], string> = { good: 'done', vector: 'done', low: 'drafting', poor: 'todo' };

function ViewDialog({ name, onClose }: { name: string; onClose: () => void }) {
  const url = usePictureUrl(name);
  return (
    <Modal title={name} onClose={onClose} large closeOnBackdrop>
      <div className="picture-view">{url ? <img src={url} alt="" /> : <p>{url === null ? 'Loading…' : 'Image missing from the project folder'}</p>}</div>
    </Modal>
  );
}

export function PictureBlock({ node, updateAttributes, selected, extension }: ReactNodeViewProps<HTMLElement>) {
  const { kind } = useContext(PictureContext);
  const name = typeof node.attrs.name === 'string' ? node.attrs.name : '';
  const alt = typeof node.attrs.alt === 'string' ? node.attrs.alt : '';
  const placement = (node.attrs.placement as Placement) ?? 'full';
  const url = usePictureUrl(name);
  const [viewing, setViewing] = useState(false);
  const [note, setNote] = useState<ResolutionNote | null>(null);
  const describe = (extension.options as BundleImageOptions).describeResolution;

  useEffect(() => {
    let live = true;
    setNote(null);
    if (describe && name) describe(name, placement).then((n) => live && setNote(n), () => live && setNote(null));
    return () => {
      live = false;
    };
  }, [describe, name, placement]);

  if (kind === 'note') {
    return (
      <NodeViewWrapper className={`picture-note${selected ? ' selected' : ''}`} data-drag-handle>
        {url ? <img src={url} alt={alt} draggable={false} /> : url === undefined ? <div className="picture-missing">Image missing from the project folder</div> : <div className="picture-missing" />}
      </NodeViewWrapper>
    );
  }

  return (
    <NodeViewWrapper className={`picture-strip${selected ? ' selected' : ''}`} data-testid="picture-strip" contentEditable={false}>
      <span className="picture-thumb" data-drag-handle>
        {url ? <img src={url} alt="" draggable={false} /> : <ImageOff size={16} aria-hidden />}
      </span>
      <span className="picture-name" title={name || undefined}>
        {name || 'No image chosen'}
      </span>
      <input
        className={`picture-alt${alt.trim() === '' ? ' missing' : ''}`}
        value={alt}
        placeholder="Describe it for a reader who cannot see it"
        title="What a reader using a screen reader is told this picture is"
        aria-label="Describe it for a reader who cannot see it"
        aria-invalid={alt.trim() === ''}
        onChange={(e) => updateAttributes({ alt: e.target.value })}
      />
      {/* Kept together: on a narrow column they move under the description as one group. */}
      <span className="picture-tools">
        {note && <span className={`picture-resolution status-${gradeClass[note.grade]}`}>{note.text}</span>}
        <select aria-label="How wide the image runs" value={placement} onChange={(e) => updateAttributes({ placement: e.target.value })}>
          {placements.map((p) => (
            <option key={p} value={p}>
              {placementLabels[p]}
            </option>
          ))}
        </select>
        <button type="button" className="ui-icon-btn" title="View the image" aria-label="View the image" disabled={!name} onClick={() => setViewing(true)}>
          <Eye size={14} aria-hidden />
        </button>
      </span>
      {viewing && <ViewDialog name={name} onClose={() => setViewing(false)} />}
    </NodeViewWrapper>
  );
}
