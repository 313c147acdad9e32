// A desktop host over a message transport: the native bridge and the test fake both carry named
// commands with JSON arguments and give back a JSON result or one error string.
import type { DesktopHost, DirEntry, InFolder, LogLevel, PreviewPage } from './types';

export interface Transport {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  /** Registers a page-side receiver for channel messages; `arg` is what the command is sent. */
  channel(onMessage: (message: unknown) => void): { arg: unknown; close(): void };
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  /** Bytes travel in the transport's own way. */
  encodeBytes(bytes: Uint8Array): unknown;
  decodeBytes(value: unknown): Uint8Array;
}

/** Errors cross the border as one plain string; keep it as the error's message. */
function asError(e: unknown): Error {
  if (e instanceof Error) return e;
  return new Error(typeof e === 'string' ? e : JSON.stringify(e));
}

/** The host asks before the window closes by raising this event when the page listens for it. */
export const CLOSE_REQUESTED = 'tessalind://close-requested';

/** The project folder of a change, as the host's `root` argument; none for a file the writer chose. */
const rootOf = (options?: InFolder): { root?: string } => (options?.root ? { root: options.root } : {});

/** The log service's levels, 1 (trace) to 5 (error). */
const logLevels: Record<LogLevel, number> = { debug: 2, info: 3, warn: 4, error: 5 };

export function invokeHost(kind: 'desktop' | 'fake', t: Transport): DesktopHost {
  const call = async <T>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
    try {
      return (await t.invoke(command, args)) as T;
    } catch (e) {
      throw asError(e);
    }
  };
  return {
    isDesktop: true,
    kind,
    fs: {
      exists: (path) => call<boolean>('plugin:fs|exists', { path }),
      readTextFile: (path) => call<string>('plugin:fs|read_text_file', { path }),
      readFile: async (path) => t.decodeBytes(await call('plugin:fs|read_file', { path })),
      writeTextFile: (path, text, options) => call('plugin:fs|write_text_file', { path, contents: text, ...rootOf(options) }),
      writeFile: (path, bytes, options) => call('plugin:fs|write_file', { path, data: t.encodeBytes(bytes), ...rootOf(options) }),
      mkdir: (path, options) => call('plugin:fs|mkdir', { path, recursive: true, ...rootOf(options) }),
      readDir: (path) => call<DirEntry[]>('plugin:fs|read_dir', { path }),
      remove: (path, options) => call('plugin:fs|remove', { path, recursive: options?.recursive ?? false, ...rootOf(options) }),
    },
    dialog: {
      open: (options = {}) => call<string | null>('plugin:dialog|open', { ...options }),
      save: (options = {}) => call<string | null>('plugin:dialog|save', { ...options }),
      message: (text, options = {}) => call('plugin:dialog|message', { message: text, ...options }),
    },
    path: {
      resourceDir: () => call<string>('plugin:path|resolve_directory', { directory: 'Resource' }),
      tempDir: () => call<string>('plugin:path|resolve_directory', { directory: 'Temp' }),
      appLogDir: () => call<string>('plugin:path|resolve_directory', { directory: 'AppLog' }),
    },
    window: {
      onCloseRequested: (handler) => t.listen(CLOSE_REQUESTED, () => handler()),
      setFullscreen: (on) => call('plugin:window|set_fullscreen', { value: on }),
      isFullscreen: () => call<boolean>('plugin:window|is_fullscreen'),
      destroy: () => call('plugin:window|destroy'),
    },
    app: {
      name: () => call<string>('plugin:app|name'),
      version: () => call<string>('plugin:app|version'),
    },
    log: (level, message) => call('plugin:log|log', { level: logLevels[level], message }),
    shell: {
      open: (url) => call('plugin:shell|open', { path: url }),
    },
    typeset: {
      pdf: async (args) => {
        const result = await call<unknown>('typeset_pdf', { ...args });
        return Array.isArray(result) ? result.map(String) : [];
      },
      preview: async (args, onPage) => {
        const channel = t.channel((m) => onPage?.(m as PreviewPage));
        try {
          return await call('typeset_preview', { ...args, onPage: channel.arg });
        } finally {
          channel.close();
        }
      },
    },
  };
}

export function toBase64(bytes: Uint8Array): string {
  let s = '';
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
}

export function fromBase64(text: unknown): Uint8Array {
  if (typeof text !== 'string') throw new Error('expected bytes from the host');
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}
