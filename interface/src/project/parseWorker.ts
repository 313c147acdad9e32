// Parses a project file's text off the page: the page then only takes in the finished value, which stalls
// it for a fraction of the time the parse itself would.
import { parseProjectJson } from './parseJson';

self.onmessage = (e: MessageEvent<string>) => {
  (self as unknown as Worker).postMessage(parseProjectJson(e.data));
};
