// Drives the real desktop program through WebKitWebDriver with plain W3C WebDriver HTTP calls.
// One driver process per program run, each on its own loopback port and with its own X display, so test
// files run side by side without sharing focus, windows or a session bus.
import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { budget, waitUntil } from './wait.mjs';

const DRIVER = process.env.WEBKIT_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';
// A page script may wait as long as its own budget; the request waits a little longer than the script.
const SCRIPT_TIMEOUT_MS = budget(120000);
const REQUEST_TIMEOUT_MS = SCRIPT_TIMEOUT_MS + budget(20000);

export function hostBinary() {
  const build = process.env.TESSALIND_BUILD ?? resolve(import.meta.dirname, '../../build');
  return join(build, 'host', 'tessalind');
}

export async function makeDataDir() {
  return mkdtemp(join(tmpdir(), 'tessalind-desktop-'));
}

/** A data folder with a `work` folder in it for the files a test saves, and the program started on it. */
export async function launchWithWorkFolder(options = {}) {
  const dir = await makeDataDir();
  const work = join(dir, 'work');
  mkdirSync(work);
  return { dir, work, d: await launchDesktop(dir, options) };
}

export async function removeDataDir(dir) {
  // A program just ended may still be finishing a write in it: a file that appears meanwhile is removed on a retry.
  await rm(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
}

function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', rej);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
  });
}

// A private Xvfb screen of 1600 x 1000; it reports its display number itself, so no two ever collide.
function startDisplay() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  let log = '';
  xvfb.stderr.on('data', (d) => (log += d));
  return new Promise((res, rej) => {
    let out = '';
    xvfb.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) res({ display: `:${out.trim()}`, xvfb });
    });
    xvfb.once('exit', (code) => rej(new Error(`Xvfb ended (${code}) before it started: ${log}`)));
  });
}

async function request(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
  });
  const json = await res.json().catch(() => ({}));
  if (!res.ok) {
    const v = json.value ?? {};
    throw new Error(`WebDriver ${method} ${path}: ${v.error ?? res.status}: ${v.message ?? ''}`);
  }
  return json.value;
}

// A stand-in binary that runs the program and leaves its exit status in `<data dir>/exit-status`.
export const recordExit = resolve(import.meta.dirname, 'record-exit.sh');

// Starts the program in test mode with `dataDir` and returns a session on its window.
// `options.recordExit`: start it through record-exit.sh, for tests in which the program ends itself.
export async function launchDesktop(dataDir, options = {}) {
  const port = await freePort();
  const { display, xvfb } = await startDisplay();
  const stopDisplay = () => {
    xvfb.kill();
    return new Promise((r) => (xvfb.exitCode !== null || xvfb.signalCode !== null ? r() : xvfb.once('exit', r)));
  };
  // No session bus: GLib would start one through dbus-launch, and the accessibility bus after it, for every
  // program start; the program needs neither.
  const env = {
    ...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: 'disabled:', NO_AT_BRIDGE: '1',
    TESSALIND_REAL_BINARY: hostBinary(),
  };
  const driver = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { stdio: ['ignore', 'ignore', 'pipe'], env });
  let driverLog = '';
  driver.stderr.on('data', (d) => (driverLog += d));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    try {
      await request(base, 'GET', '/status');
      break;
    } catch (e) {
      if (i > 200) {
        driver.kill();
        await stopDisplay();
        throw new Error(`WebKitWebDriver did not start: ${driverLog}`);
      }
      await new Promise((r) => setTimeout(r, 25));
    }
  }
  let session;
  try {
    session = await request(base, 'POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'tessalind',
          timeouts: { script: SCRIPT_TIMEOUT_MS },
          'webkitgtk:browserOptions': {
            binary: options.recordExit ? recordExit : hostBinary(),
            args: ['--automation', `--data-dir=${dataDir}`],
          },
        },
      },
    });
  } catch (e) {
    driver.kill();
    await stopDisplay();
    throw new Error(`${e.message}\n${driverLog}`);
  }
  const sid = session.sessionId;
  const call = (method, path, body) => request(base, method, `/session/${sid}${path}`, body);
  const desktop = {
    sessionId: sid,
    // The program's X display, for tools such as xdotool.
    display,
    // Real X input on that display (keys, typing, pointer), which WebKit treats as the user's own.
    xdotool: (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: display } }),
    call,
    url: () => call('GET', '/url'),
    title: () => call('GET', '/title'),
    windowRect: () => call('GET', '/window/rect'),
    setWindowRect: (rect) => call('POST', '/window/rect', rect),
    // Runs `body` as an async function in the page; `args` arrive as `arguments`.
    run: (body, ...args) =>
      call('POST', '/execute/async', {
        script: `const done = arguments[arguments.length - 1];
                 (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
                   .then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ err: typeof e === 'string' ? e : String(e && e.message || e) }));`,
        args,
      }).then((r) => {
        if (r && 'err' in r) throw new Error(r.err);
        return r ? r.ok : r;
      }),
    // The page's bridge call; rejects with the host's error text as the message.
    invoke: (cmd, args = {}) => desktop.run('return await window.__TESSALIND__.invoke(args[0], args[1]);', cmd, args),
    /**
     * Clicks the first element matching a CSS selector once it takes the pointer, and answers its
     * WebDriver id. Something still laid over it (a dialog closing, a notice, a busy page's late layout)
     * makes WebDriver refuse the click; it is tried again, with the element found again, within the budget.
     */
    async click(selector, timeoutMs = 30000) {
      let refused = 'no such element';
      const clicked = () =>
        call('POST', '/element', { using: 'css selector', value: selector })
          .then(async (el) => {
            const id = Object.values(el)[0];
            await call('POST', `/element/${id}/click`, {});
            return id;
          })
          .catch((e) => {
            if (!/element click intercepted|no such element|stale element reference|element not interactable/.test(e.message)) throw e;
            refused = e.message;
            return undefined;
          });
      try {
        return await waitUntil(clicked, `${selector} to take a click`, timeoutMs, 50);
      } catch (e) {
        throw new Error(`${e.message} (last refusal: ${refused})`);
      }
    },
    // A call that fails (the page is reloading, say) counts as not yet; when time runs out, a failure of
    // the last call is named with the wait.
    async waitFor(fn, what, timeoutMs = 30000) {
      let failure;
      const attempt = () => fn().then((v) => ((failure = undefined), v), (e) => void (failure = e));
      try {
        return await waitUntil(attempt, what, timeoutMs, 50);
      } catch (e) {
        if (failure) e.message += ` (the last call failed: ${failure.message})`;
        throw e;
      }
    },
    async quit() {
      try {
        await request(base, 'DELETE', `/session/${sid}`).catch(() => {});
      } finally {
        driver.kill();
        await new Promise((r) => (driver.exitCode !== null ? r() : driver.once('exit', r)));
        await stopDisplay();
      }
    },
    driver,
  };
  return desktop;
}

/** The exit status a program started with `recordExit` left in `dir`, once it has ended. */
export async function exitStatus(dir, timeoutMs = 30000) {
  const file = join(dir, 'exit-status');
  const written = () => existsSync(file) && readFileSync(file, 'utf8').trim() !== '';
  await waitUntil(written, 'the program to end', timeoutMs, 50);
  return Number(readFileSync(file, 'utf8').trim());
}

/** The message of a call that must fail; a call that succeeds fails the test. */
export async function rejects(promise) {
  try {
    await promise;
  } catch (e) {
    return e.message;
  }
  throw new Error('expected the call to fail');
}
