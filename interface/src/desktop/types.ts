// One interface over every native call the interface makes. Views and logic use `desktop` from
// './index'; the three implementations are the WebKit bridge, the plain browser and a test fake.

export interface DirEntry {
  name: string;
  /** Both false for a symbolic link, whatever it points at. */
  isDirectory: boolean;
  isFile: boolean;
  isSymlink?: boolean;
  /** Bytes of a plain file, where the desktop tells it. */
  size?: number;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenOptions {
  title?: string;
  directory?: boolean;
  defaultPath?: string;
  filters?: FileFilter[];
}

export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: FileFilter[];
}

/** The project folder a change lies in (the path itself or below it). */
export interface InFolder {
  root?: string;
}

export type LogLevel = 'error' | 'warn' | 'info' | 'debug';

export interface PreviewPage {
  count: number;
  page: number;
  name: string;
}

export interface TypesetArgs {
  document: string;
  printStyle: string;
  resources: string;
  bundle: string | null;
}

export interface DesktopHost {
  /** True inside the desktop program (and its test fake): folders, autosave, log and close guard exist. */
  readonly isDesktop: boolean;
  readonly kind: 'desktop' | 'browser' | 'fake';

  /**
   * Changes inside a project folder name it as `root`: the desktop then reaches every folder below it
   * without following a link, and refuses the change when one is on the way (a received or synced folder
   * may swap one in at any moment). Files the writer chose elsewhere (an export) are written without it.
   */
  fs: {
    exists(path: string): Promise<boolean>;
    readTextFile(path: string): Promise<string>;
    readFile(path: string): Promise<Uint8Array>;
    writeTextFile(path: string, text: string, options?: InFolder): Promise<void>;
    writeFile(path: string, bytes: Uint8Array, options?: InFolder): Promise<void>;
    /** Creates the folder with any missing parents. */
    mkdir(path: string, options?: InFolder): Promise<void>;
    readDir(path: string): Promise<DirEntry[]>;
    remove(path: string, options?: InFolder & { recursive?: boolean }): Promise<void>;
  };
  dialog: {
    open(options?: OpenOptions): Promise<string | null>;
    save(options?: SaveOptions): Promise<string | null>;
    message(text: string, options?: { title?: string; kind?: 'info' | 'warning' | 'error' }): Promise<void>;
  };
  path: {
    resourceDir(): Promise<string>;
    tempDir(): Promise<string>;
    appLogDir(): Promise<string>;
  };
  window: {
    /** The handler runs when the writer asks to close the window; the window stays until `destroy`. */
    onCloseRequested(handler: () => void): Promise<() => void>;
    setFullscreen(on: boolean): Promise<void>;
    isFullscreen(): Promise<boolean>;
    destroy(): Promise<void>;
  };
  app: {
    name(): Promise<string>;
    version(): Promise<string>;
  };
  log(level: LogLevel, message: string): Promise<void>;
  shell: {
    open(url: string): Promise<void>;
  };
  typeset: {
    pdf(args: TypesetArgs & { out: string }): Promise<string[]>;
    preview(
      args: TypesetArgs & { ppi: number; wanted: number[]; dir: string },
      onPage?: (message: PreviewPage) => void,
    ): Promise<unknown>;
  };
}

/**
 * Joins path pieces with a backslash when the first piece has one, else a slash; separators at the
 * joins are trimmed and empty pieces dropped. A first piece that is only a root keeps it.
 */
export function joinPath(...pieces: string[]): string {
  const sep = pieces[0]?.includes('\\') ? '\\' : '/';
  const out: string[] = [];
  pieces.forEach((piece, i) => {
    const trimmed = i === 0 ? piece.replace(/[\\/]+$/, '') : piece.replace(/^[\\/]+|[\\/]+$/g, '');
    if (trimmed !== '') out.push(trimmed);
    else if (i === 0 && piece !== '') out.push('');
  });
  const joined = out.join(sep);
  return joined === '' && out.length === 1 ? sep : joined;
}
