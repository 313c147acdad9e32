// Pictures of entries: the display address of a stored picture, the avatar and the full-size viewer.
import { useEffect } from 'react';
import { X } from 'lucide-react';
import { usePictureUrl } from '../pictures/usePictureUrl';
import { useApp } from '../store';
import type { EntityRow } from '../db/types';
import { initials, portraitName } from './entries';

/** The display address of a project picture: null while it loads, undefined when it cannot be shown. */
export function usePicture(name: string | undefined): string | null | undefined {
  const projectId = useApp((s) => s.currentProjectId);
  const folder = useApp((s) => s.filePath);
  return usePictureUrl(projectId, folder, name);
}

/** A round portrait, or the type's tint with the name's first two letters. */
export function EntityAvatar({ entry, size = 24 }: { entry: EntityRow; size?: number }) {
  const url = usePicture(portraitName(entry));
  const style = { width: size, height: size, fontSize: size * 0.4 };
  if (url) return <img className="entity-avatar" src={url} alt="" style={style} />;
  return (
    <span className="entity-avatar entity-tint" data-entity-type={entry.type} style={style} aria-hidden>
      {initials(entry.name)}
    </span>
  );
}

export interface Viewing {
  name: string;
  caption: string;
}

/** A dark layer over the window with the picture fitted inside it. */
export function PictureViewer({ picture, onClose }: { picture: Viewing; onClose: () => void }) {
  const url = usePicture(picture.name);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        onClose();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [onClose]);
  return (
    <div className="picture-viewer" role="dialog" aria-label="Picture" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <button className="picture-viewer-close" aria-label="Close" title="Close" onClick={onClose}>
        <X size={18} aria-hidden />
      </button>
      {url === undefined ? (
        <p className="picture-viewer-missing">That image is missing from the project folder.</p>
      ) : url ? (
        <figure className="picture-viewer-figure" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
          <img src={url} alt={picture.caption || 'Image'} />
          {picture.caption && <figcaption>{picture.caption}</figcaption>}
        </figure>
      ) : null}
    </div>
  );
}
