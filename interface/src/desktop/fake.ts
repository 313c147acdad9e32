// The end-to-end tests' desktop: Playwright exposes `__tessalindFake(command, args)`, answered by a
// temporary folder in the test process, and calls `__tessalindFakeEmit(id, message)` for channels.
import { fromBase64, toBase64, type Transport } from './invoke';

declare global {
  interface Window {
    __tessalindFake?: (command: string, args: Record<string, unknown>) => Promise<unknown>;
    __tessalindFakeEmit?: (id: string, message: unknown) => void;
  }
}

export function fakeTransport(call: NonNullable<Window['__tessalindFake']>): Transport {
  const receivers = new Map<string, (message: unknown) => void>();
  window.__tessalindFakeEmit = (id, message) => receivers.get(id)?.(message);
  let next = 0;
  const register = (fn: (m: unknown) => void) => {
    const id = `ch${++next}`;
    receivers.set(id, fn);
    return { arg: id, close: () => void receivers.delete(id) };
  };
  return {
    invoke: async (command, args) => {
      const reply = (await call(command, args)) as { ok: unknown } | { error: string };
      if ('error' in reply) throw new Error(reply.error);
      return reply.ok;
    },
    channel: register,
    // Tests raise an event with `__tessalindFakeEmit('event:<name>', payload)`.
    listen: async (event, handler) => {
      receivers.set(`event:${event}`, handler);
      return () => void receivers.delete(`event:${event}`);
    },
    encodeBytes: toBase64,
    decodeBytes: fromBase64,
  };
}

