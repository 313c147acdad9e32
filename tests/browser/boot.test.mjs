import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serveInterface } from '../lib/serve.mjs';
import { launchBrowser } from '../lib/browser.mjs';

test('the built interface replaces the splash with the app', async () => {
  const server = await serveInterface();
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto(server.url);
    await page.getByTestId('placeholder').waitFor();
    assert.equal(await page.locator('#splash').count(), 0);
    assert.equal(await page.title(), 'Tessalind');
  } finally {
    await browser.close();
    await server.close();
  }
});
