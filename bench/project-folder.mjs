// Save and Open of a novel-sized project in the desktop program: the benchmark novel (about 77,000 words
// in 102 scenes) with 20 photographs placed in its scenes. Each round saves the project as a new folder
// (project.json, and the 20 pictures written back from the app), saves it again after a change (a backup
// of the old file, then the new one), and opens that folder over the project. Each is timed in the page
// from the click to the notice that reports it done, with the longest gap between frames meanwhile
// (next to the longest gap in an idle second, the machine's own noise).
// Usage: node bench/project-folder.mjs [ROUNDS]   (needs an X display; bench/project-folder.sh gives it one)
import { readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { launchDesktop, makeDataDir, removeDataDir } from '../tests/lib/desktop.mjs';
import { novelChapters } from './novel-project.mjs';

const here = import.meta.dirname;
process.env.TESSALIND_BUILD = process.env.TS_BUILD ?? resolve(here, '../build');
const dataDir = process.env.TS_DATA || resolve(here, 'data');
const novel = readFileSync(join(dataDir, 'northanger-abbey.txt'), 'utf8').replace(/\r\n/g, '\n');
const ROUNDS = Number(process.argv[2] ?? 3);
const PICTURES = 20;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${ms.toFixed(0)} ms`;

// Replaces the manuscript of the one project with the novel and stores 20 photographs (JPEG, 1600 x 1200,
// drawn with noise so they do not compress away), one placed at the top of each of the first 20 scenes.
const SEED = `
  const [chapters, pictures] = args;
  const jpeg = async (i) => {
    const canvas = document.createElement('canvas');
    canvas.width = 1600; canvas.height = 1200;
    const g = canvas.getContext('2d');
    const image = g.createImageData(1600, 1200);
    let seed = 7 + i;
    for (let p = 0; p < image.data.length; p += 4) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      const n = seed % 64;
      const x = (p / 4) % 1600;
      image.data[p] = (x / 8 + n + i * 9) & 255; image.data[p + 1] = (p / 25600 + n) & 255; image.data[p + 2] = (128 + n) & 255; image.data[p + 3] = 255;
    }
    g.putImageData(image, 0, 0);
    const blob = await new Promise((r) => canvas.toBlob(r, 'image/jpeg', 0.92));
    return new Uint8Array(await blob.arrayBuffer());
  };
  const names = [];
  const images = [];
  for (let i = 0; i < pictures; i++) {
    const name = crypto.randomUUID() + '.jpg';
    names.push(name);
    images.push({ name, bytes: await jpeg(i) });
  }
  const db = await new Promise((ok, fail) => { const r = indexedDB.open('novel-app'); r.onsuccess = () => ok(r.result); r.onerror = () => fail(r.error); });
  let bytes = 0;
  await new Promise((ok, fail) => {
    const tx = db.transaction(['parts', 'chapters', 'scenes', 'images'], 'readwrite');
    const parts = tx.objectStore('parts').getAll();
    parts.onsuccess = () => {
      const part = parts.result[0];
      const projectId = part.projectId;
      const now = Date.now();
      for (const table of ['chapters', 'scenes']) {
        const rows = tx.objectStore(table).getAll();
        rows.onsuccess = () => rows.result.filter((r) => r.projectId === projectId).forEach((r) => tx.objectStore(table).delete(r.id));
      }
      let placed = 0;
      chapters.forEach((chapter, c) => {
        const chapterId = crypto.randomUUID();
        tx.objectStore('chapters').put({ id: chapterId, projectId, partId: part.id, title: chapter.title, order: c, targetWords: 0, numbered: true });
        chapter.scenes.forEach((scene, s) => {
          let content = scene.content;
          if (placed < names.length) {
            const doc = JSON.parse(content);
            doc.content.unshift({ type: 'bundleImage', attrs: { name: names[placed++], alt: '', placement: 'full' } });
            content = JSON.stringify(doc);
          }
          tx.objectStore('scenes').put({ id: crypto.randomUUID(), projectId, chapterId, title: scene.title, synopsis: '', content,
            status: 'drafting', pov: '', wordCount: scene.wordCount, order: s, updatedAt: now });
        });
      });
      for (const image of images) {
        bytes += image.bytes.length;
        tx.objectStore('images').put({ projectId, name: image.name, bytes: image.bytes, mime: 'image/jpeg', addedAt: now });
      }
    };
    tx.oncomplete = ok;
    tx.onerror = () => fail(tx.error);
  });
  db.close();
  return bytes;`;

// Clicks a button by its label and waits for the notice to read `expected` (or to start with it).
const TIMED = `
  const [label, expected, confirm] = args;
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === label || b.getAttribute('aria-label') === label);
  if (!button) throw new Error('no button ' + label);
  const noticeSays = () => (document.querySelector('[data-testid="notice"]')?.textContent ?? '').startsWith(expected);
  const t0 = performance.now();
  button.click();
  let confirmAt = 0;
  let last = performance.now();
  let longestFrame = 0;
  for (;;) {
    await new Promise((r) => requestAnimationFrame(r));
    const now = performance.now();
    longestFrame = Math.max(longestFrame, now - last);
    last = now;
    if (confirm && !confirmAt) {
      const yes = [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === 'Confirm');
      if (yes) { confirmAt = performance.now(); yes.click(); }
    }
    if (noticeSays()) break;
    if (performance.now() - t0 > 60000) throw new Error('timed out waiting for ' + expected);
  }
  const end = performance.now();
  // The time the writer spent reading the question is not the program's.
  return { ms: confirm ? end - confirmAt : end - t0, longestFrame };`;

const work = await makeDataDir();
const d = await launchDesktop(work);
const run = (script, ...args) => d.run(script, ...args);
const waitFor = (script, what) => d.waitFor(() => run(script), what, 30000);
const click = (label) =>
  run(`const b = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === args[0] || b.getAttribute('aria-label') === args[0]); b.click();`, label);
try {
  await waitFor(`return !!document.querySelector('[data-testid="start-screen"]');`, 'the start screen');
  await d.invoke('test_queue_dialog_answer', { answer: join(work, 'Novel') });
  await click('New project');
  await run(`const f = [...document.querySelectorAll('label')].find((l) => l.textContent.startsWith('Title')).querySelector('input');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(f, 'Northanger Abbey');
    f.dispatchEvent(new Event('input', { bubbles: true }));`);
  await click('Create');
  await waitFor(`return document.querySelector('[data-testid="notice"]')?.textContent.startsWith('Saved to ');`, 'the new project');
  const pictureBytes = await run(SEED, novelChapters(novel), PICTURES);
  await d.call('POST', '/refresh', {});
  await waitFor(`return document.querySelector('.ProseMirror') !== null;`, 'the seeded project');
  const times = { saveAs: [], save: [], open: [] };
  const frames = { saveAs: [], save: [], open: [] };
  const timed = async (kind, ...args) => {
    const { ms, longestFrame } = await run(TIMED, ...args);
    times[kind].push(ms);
    frames[kind].push(longestFrame);
  };
  let size = 0;
  for (let round = 1; round <= ROUNDS; round++) {
    await click('Settings');
    const folder = join(work, `Novel${round}`);
    await d.invoke('test_queue_dialog_answer', { answer: folder });
    await timed('saveAs', 'Save as…', `Saved to ${folder}.novel`, false);
    // A change, so that Save writes again.
    const el = await d.call('POST', '/element', { using: 'css selector', value: '.ProseMirror' });
    await d.call('POST', `/element/${Object.values(el)[0]}/value`, { text: 'x' });
    await waitFor(`return document.querySelector('[data-testid="status-line"]')?.textContent.includes('unsaved') && document.querySelector('[data-testid="save-state"]')?.textContent === 'Saved';`, 'the change');
    await click('Settings');
    await timed('save', 'Save', `Saved Novel${round}`, false);
    size = statSync(join(`${folder}.novel`, 'project.json')).size;
    await d.invoke('test_queue_dialog_answer', { answer: `${folder}.novel` });
    await timed('open', 'Open', 'Opened Northanger Abbey', true);
    await waitFor(`return document.querySelector('.ProseMirror') !== null;`, 'the opened project');
  }
  // The same measure with nothing running, for the machine's own noise.
  const idle = await run(`let last = performance.now(), longest = 0; const end = last + 1000;
    while (performance.now() < end) { await new Promise((r) => requestAnimationFrame(r)); const now = performance.now(); longest = Math.max(longest, now - last); last = now; }
    return longest;`);
  console.log(`project folder: ${(size / 1e6).toFixed(2)} MB project.json, ${PICTURES} pictures of ${(pictureBytes / 1e6).toFixed(1)} MB, ${ROUNDS} rounds`);
  console.log(`  Save as (new folder, pictures written back): median ${fmt(median(times.saveAs))}, worst ${fmt(Math.max(...times.saveAs))}; longest frame ${fmt(Math.max(...frames.saveAs))}`);
  console.log(`  Save (backup + project.json):                median ${fmt(median(times.save))}, worst ${fmt(Math.max(...times.save))}; longest frame ${fmt(Math.max(...frames.save))}`);
  console.log(`  Idle for a second:                           longest frame ${fmt(idle)}`);
  console.log(`  Open (read, check, replace rows, show):      median ${fmt(median(times.open))}, worst ${fmt(Math.max(...times.open))}; longest frame ${fmt(Math.max(...frames.open))}`);
} finally {
  await d.quit();
  await removeDataDir(work);
}
