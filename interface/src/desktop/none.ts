// The plain browser: no folders, dialogs, log or window control.
import type { DesktopHost } from './types';

const unavailable = async (): Promise<never> => {
  throw new Error('This needs the desktop app.');
};

export const browserHost: DesktopHost = {
  isDesktop: false,
  kind: 'browser',
  fs: {
    exists: unavailable,
    readTextFile: unavailable,
    readFile: unavailable,
    writeTextFile: unavailable,
    writeFile: unavailable,
    mkdir: unavailable,
    readDir: unavailable,
    remove: unavailable,
  },
  dialog: { open: unavailable, save: unavailable, message: unavailable },
  path: { resourceDir: unavailable, tempDir: unavailable, appLogDir: unavailable },
  window: {
    onCloseRequested: async () => () => {},
    setFullscreen: unavailable,
    isFullscreen: async () => false,
    destroy: unavailable,
  },
  app: { name: unavailable, version: unavailable },
  log: unavailable,
  shell: {
    open: async (url) => {
      window.open(url, '_blank', 'noopener');
    },
  },
  typeset: { pdf: unavailable, preview: unavailable },
};
