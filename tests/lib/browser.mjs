// Debian's Chromium, headless, with a fresh profile and no background traffic.
import { chromium } from 'playwright-core';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { budget } from './wait.mjs';

export async function launchBrowser() {
  const profile = await mkdtemp(join(tmpdir(), 'tessalind-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  // Playwright's own waits (locators, navigation) take the suites' budget too.
  context.setDefaultTimeout(budget(60000));
  context.setDefaultNavigationTimeout(budget(60000));
  return {
    context,
    async close() {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}
