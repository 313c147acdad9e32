// Parses a project file's text off the page: the page then only takes in the finished value, which stalls
// it for a fraction of the time the parse itself would.
self.onmessage = (e: MessageEvent<string>) => {
  let message: { ok: unknown } | { err: true };
  try {
    message = { ok: JSON.parse(e.data) };
  } catch {
    message = { err: true };
  }
  (self as unknown as Worker).postMessage(message);
};
