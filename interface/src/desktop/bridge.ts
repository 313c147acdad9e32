// The WebKit bridge the desktop program injects into its own pages. The host marks the page with
// `window.__TESSALIND__`, whose `invoke` carries a command and its arguments and resolves with the
// JSON result or rejects with one error string; channel and event messages arrive through
// `window.__TESSALIND__.receive(id, message)`.
import { fromBase64, toBase64, type Transport } from './invoke';

interface NativeBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  receive?: (id: string, message: unknown) => void;
}

declare global {
  interface Window {
    __TESSALIND__?: NativeBridge;
  }
}

export function nativeBridge(): NativeBridge | undefined {
  const b = typeof window === 'undefined' ? undefined : window.__TESSALIND__;
  return b && typeof b.invoke === 'function' ? b : undefined;
}

export function bridgeTransport(bridge: NativeBridge): Transport {
  const receivers = new Map<string, (message: unknown) => void>();
  const previous = bridge.receive;
  bridge.receive = (id, message) => {
    const r = receivers.get(id);
    if (r) r(message);
    else previous?.(id, message);
  };
  let next = 0;
  const register = (fn: (m: unknown) => void) => {
    const id = `ch${++next}`;
    receivers.set(id, fn);
    return { id, close: () => void receivers.delete(id) };
  };
  return {
    invoke: (command, args) => bridge.invoke(command, args),
    channel: register,
    listen: async (event, handler) => {
      const { id, close } = register(handler);
      await bridge.invoke('plugin:event|listen', { event, handler: id });
      return () => {
        close();
        void bridge.invoke('plugin:event|unlisten', { event, handler: id }).catch(() => {});
      };
    },
    encodeBytes: toBase64,
    decodeBytes: fromBase64,
  };
}
