// The WebKit bridge the desktop program injects into its own pages as `window.__TESSALIND__`:
// `invoke` carries a command with its arguments and resolves with the JSON result (bytes come back as
// a Uint8Array, and a Uint8Array argument travels as the request body) or rejects with one error
// string; a `Channel` passed as an argument receives the command's messages in order, all before its
// reply; `listen` subscribes to the host's events.
import type { Transport } from './invoke';

interface NativeChannel {
  close(): void;
}

interface NativeBridge {
  desktop: true;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  Channel: new (onMessage: (message: unknown) => void) => NativeChannel;
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): Promise<() => Promise<unknown> | void>;
}

declare global {
  interface Window {
    __TESSALIND__?: NativeBridge;
  }
}

export function nativeBridge(): NativeBridge | undefined {
  const b = typeof window === 'undefined' ? undefined : window.__TESSALIND__;
  return b && b.desktop === true && typeof b.invoke === 'function' ? b : undefined;
}

export function bridgeTransport(bridge: NativeBridge): Transport {
  return {
    invoke: (command, args) => bridge.invoke(command, args),
    channel: (onMessage) => {
      const channel = new bridge.Channel(onMessage);
      return { arg: channel, close: () => channel.close() };
    },
    listen: async (event, handler) => {
      const unlisten = await bridge.listen(event, (e) => handler(e.payload));
      return () => void Promise.resolve(unlisten()).catch(() => {});
    },
    encodeBytes: (bytes) => bytes,
    decodeBytes: (value) => {
      if (value instanceof Uint8Array) return value;
      if (value instanceof ArrayBuffer) return new Uint8Array(value);
      throw new Error('expected bytes from the desktop');
    },
  };
}
