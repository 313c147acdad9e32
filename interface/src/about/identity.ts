// The application's name and version: the defaults until the desktop answers.
import { useEffect, useState } from 'react';
import { desktop } from '../desktop';

export interface AppIdentity {
  name: string;
  version: string;
}

export const defaultIdentity: AppIdentity = { name: 'Tessalind', version: __TESSALIND_VERSION__ };

export async function readAppIdentity(): Promise<AppIdentity> {
  if (!desktop.isDesktop) return defaultIdentity;
  try {
    const [name, version] = await Promise.all([desktop.app.name(), desktop.app.version()]);
    return { name, version };
  } catch (e) {
    console.error('The application identity could not be read:', e);
    return defaultIdentity;
  }
}

/** Read once when the screen is shown; a late answer for a screen that has gone is dropped. */
export function useAppIdentity(): AppIdentity {
  const [identity, setIdentity] = useState(defaultIdentity);
  useEffect(() => {
    let live = true;
    void readAppIdentity().then((id) => live && setIdentity(id));
    return () => {
      live = false;
    };
  }, []);
  return identity;
}
