// The display address of a stored picture, for components that show one.
import { useEffect, useState } from 'react';
import { pictureUrl } from './store';

/** The display address of a project picture: null while it loads, undefined when there is none or it cannot be shown. */
export function usePictureUrl(projectId: string | null, folder: string | null, name: string | undefined): string | null | undefined {
  const [url, setUrl] = useState<string | null | undefined>(null);
  useEffect(() => {
    let live = true;
    if (!projectId || !name) {
      setUrl(undefined);
      return;
    }
    setUrl(null);
    pictureUrl(projectId, folder, name).then(
      (u) => live && setUrl(u),
      () => live && setUrl(undefined),
    );
    return () => {
      live = false;
    };
  }, [projectId, folder, name]);
  return url;
}
