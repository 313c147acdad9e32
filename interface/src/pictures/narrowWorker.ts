// Narrowing a picture off the page's thread: decoding, scaling and encoding a large photograph on the
// page would hold the window for a second or more.
import { narrow, type NarrowJob, type NarrowReply } from './narrowingDraw';

export type { NarrowJob, NarrowReply };

const scope = globalThis as unknown as { WorkerGlobalScope?: unknown; onmessage: unknown; postMessage: (m: NarrowReply, transfer?: Transferable[]) => void };
if (typeof scope.WorkerGlobalScope !== 'undefined') {
  scope.onmessage = async (e: MessageEvent<NarrowJob>) => {
    let reply: NarrowReply;
    try {
      reply = await narrow(e.data);
    } catch {
      reply = undefined;
    }
    scope.postMessage(reply, reply instanceof Uint8Array ? [reply.buffer as ArrayBuffer] : []);
  };
}
