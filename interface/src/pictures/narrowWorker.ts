// Narrowing a picture off the page's thread: decoding, scaling and encoding a large photograph on the
// page would hold the window for a second or more.
import { answerRequests } from '../db/workers';
import { narrow, type NarrowJob, type NarrowReply } from './narrowingDraw';

export type { NarrowJob, NarrowReply };

// A picture that cannot be narrowed here is answered with nothing, and the page keeps it as it was.
answerRequests<NarrowJob>(
  (job) => narrow(job).catch(() => undefined),
  (reply) => (reply instanceof Uint8Array ? [reply.buffer as ArrayBuffer] : []),
);
