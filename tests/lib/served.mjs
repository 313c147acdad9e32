// The built interface on a loopback server and a fresh headless browser, opened before a test file's
// tests and closed after them. `prepare(app)`, when given, runs once both are up, in the same hook so
// that it never sees them missing.
import { after, before } from 'node:test';
import { serveInterface } from './serve.mjs';
import { launchBrowser } from './browser.mjs';

export function useServedInterface(prepare) {
  const app = { server: undefined, browser: undefined };
  before(async () => {
    app.server = await serveInterface();
    app.browser = await launchBrowser();
    await prepare?.(app);
  });
  after(async () => {
    await app.browser?.close();
    await app.server?.close();
  });
  return app;
}
