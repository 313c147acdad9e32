// The benchmark novel as a project: its chapters, each cut into scenes of about 700 words at paragraph
// ends. Every benchmark that seeds the novel builds it here, so that they all measure the same book.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

/** The folder of the benchmark text: TS_DATA, else the repository's own copy. */
export const dataDir = process.env.TS_DATA || resolve(import.meta.dirname, 'data');

/** The novel's text, with Unix line ends. */
export const readNovel = () => readFileSync(join(dataDir, 'northanger-abbey.txt'), 'utf8').replace(/\r\n/g, '\n');

/**
 * A scene's stored document, one paragraph a string. `align` writes the paragraphs' default alignment
 * as the editor stores it; `italics` puts the text after the 20th character of every fifth paragraph
 * (the third, the eighth, ...) in italics, so that runs with marks are part of the work.
 */
export const docOf = (paragraphs, { align = true, italics = false } = {}) =>
  JSON.stringify({
    type: 'doc',
    content: paragraphs.map((text, i) => ({
      type: 'paragraph',
      ...(align ? { attrs: { align: null } } : {}),
      content:
        italics && i % 5 === 2
          ? [{ type: 'text', text: text.slice(0, 20) }, { type: 'text', text: text.slice(20), marks: [{ type: 'italic' }] }]
          : [{ type: 'text', text }],
    })),
  });

/**
 * The whole novel as a project: its chapters, each cut into scenes of about 700 words at paragraph ends.
 * `prefix` goes before each chapter's title (and each scene's with `prefixScenes`), so that the novel
 * can be seeded twice into one project; `joinShortRemainder` lets a chapter's last scene under 300
 * words join the scene before it; `align` and `italics` are as for `docOf`.
 */
export function novelChapters(
  novel,
  { prefix = '', prefixScenes = false, joinShortRemainder = true, align = true, italics = false } = {},
) {
  const count = (s) => (s.match(/\S+/g) || []).length;
  const doc = (paragraphs) => docOf(paragraphs, { align, italics });
  const scenePrefix = prefixScenes ? prefix : '';
  return novel
    .split(/^CHAPTER \d+\s*$/m)
    .slice(1)
    .map((body, c) => {
      const scenes = [];
      let paragraphs = [];
      let words = 0;
      const cut = () => {
        scenes.push({ title: `${scenePrefix}Scene ${c + 1}.${scenes.length + 1}`, content: doc(paragraphs), wordCount: words });
        paragraphs = [];
        words = 0;
      };
      for (const block of body.split(/\n\s*\n/)) {
        const line = block.replace(/\s+/g, ' ').trim();
        if (!line) continue;
        paragraphs.push(line);
        words += count(line);
        if (words >= 700) cut();
      }
      if (paragraphs.length) {
        // A short remainder joins the scene before it.
        const last = scenes.at(-1);
        if (joinShortRemainder && last && words < 300) {
          const joined = [...JSON.parse(last.content).content.map((p) => p.content.map((t) => t.text).join('')), ...paragraphs];
          scenes[scenes.length - 1] = { ...last, content: doc(joined), wordCount: last.wordCount + words };
        } else cut();
      }
      return { title: `${prefix}Chapter ${c + 1}`, scenes };
    });
}

/**
 * The novel at a scale of about `size` thousand words (80: once, 150: twice, 300: four times over, the
 * copies' chapters and scenes numbered I., II., ...), with a 10,000-word scene first and 20 photographs
 * (`photographs`, JPEG names to store), each at the start of a scene spread through the book. Also names
 * two 700-word scenes without pictures to switch between and one that begins with a photograph, each
 * with words from its first paragraph to find it by.
 */
export function scaledNovel(size) {
  const novel = readNovel();
  const copies = Math.max(1, Math.round(size / 77));
  const roman = ['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII'];
  const chapters = Array.from({ length: copies }, (_, k) =>
    novelChapters(novel, { prefix: copies > 1 ? `${roman[k] ?? k + 1}. ` : '', prefixScenes: true, align: false, italics: true }),
  ).flat();
  const paragraphs = [];
  let longWords = 0;
  for (const block of novel.split(/\n\s*\n/)) {
    const line = block.replace(/\s+/g, ' ').trim();
    if (!line || /^CHAPTER/.test(line)) continue;
    paragraphs.push(line);
    longWords += line.split(' ').length;
    if (longWords >= 10_000) break;
  }
  chapters[0].scenes.unshift({ title: 'The long letter', content: docOf(paragraphs, { align: false }), wordCount: longWords });
  const scenes = chapters.flatMap((c) => c.scenes);
  const photographs = Array.from({ length: 20 }, (_, i) => `photo-${String(i + 1).padStart(2, '0')}.jpg`);
  const step = Math.floor(scenes.length / 20);
  photographs.forEach((name, i) => {
    const scene = scenes[3 + i * step];
    const doc = JSON.parse(scene.content);
    doc.content.unshift({ type: 'bundleImage', attrs: { name, alt: `Photograph ${i + 1}`, placement: 'full' } });
    scene.content = JSON.stringify(doc);
    scene.photo = true;
  });
  const firstWords = (scene) => {
    const para = JSON.parse(scene.content).content.find((n) => n.type === 'paragraph');
    return para.content[0].text.slice(0, 40);
  };
  const plain = scenes.filter((s, i) => i > 4 && !s.photo && s.wordCount >= 600 && s.wordCount <= 900);
  const pick = (s) => ({ title: s.title, first: firstWords(s) });
  return {
    chapters,
    photographs,
    words: scenes.reduce((n, s) => n + s.wordCount, 0),
    scenes: scenes.length,
    switchScenes: [pick(plain[0]), pick(plain[Math.floor(plain.length / 2)])],
    photoScene: pick(scenes.find((s) => s.photo)),
  };
}

/**
 * Story-bible entries for the first project, in place of any it has: invented names with an alias each,
 * the first named "the letter" when `letter` (a name the typing benchmark's sentence holds).
 */
export function seedEntries(page, count, { letter = true } = {}) {
  const types = ['character', 'location', 'item', 'faction', 'lore'];
  const rows = Array.from({ length: count }, (_, i) => {
    const name = letter && i === 0 ? 'the letter' : `Entry${String.fromCharCode(65 + (i % 26))}${i} Vane`;
    return { name, aliases: letter && i === 0 ? [] : [`Vane ${i}`], type: types[i % types.length] };
  });
  return page.evaluate(
    (rows) =>
      new Promise((resolve, reject) => {
        const req = indexedDB.open('novel-app');
        req.onsuccess = () => {
          const tx = req.result.transaction(['parts', 'entities'], 'readwrite');
          const parts = tx.objectStore('parts').getAll();
          parts.onsuccess = () => {
            const projectId = parts.result[0].projectId;
            const now = Date.now();
            // The pages share the project: each starts from the same entries.
            const old = tx.objectStore('entities').getAll();
            old.onsuccess = () => old.result.filter((e) => e.projectId === projectId).forEach((e) => tx.objectStore('entities').delete(e.id));
            for (const r of rows)
              tx.objectStore('entities').put({ id: crypto.randomUUID(), projectId, ...r, role: '', summary: '', fields: [], relationships: [], order: now, createdAt: now, updatedAt: now });
          };
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        };
        req.onerror = () => reject(req.error);
      }),
    rows,
  );
}

/** Puts the caret in the middle of the middle paragraph of the open scene, the worst place to type. */
export const caretInMiddle = (page) =>
  page.evaluate(() => {
    const editor = document.querySelector('.prose-text').editor;
    const paras = document.querySelectorAll('.prose-text p');
    const p = paras[Math.floor(paras.length / 2)];
    p.scrollIntoView({ block: 'center' });
    editor.commands.setTextSelection(editor.view.posAtDOM(p.firstChild, Math.floor(p.firstChild.length / 2)));
    editor.view.focus();
  });
