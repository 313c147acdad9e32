// Steps through the interface that several browser tests share.

/** Waits for the shell, creating a project from the start screen when there is none. */
export async function ensureProject(page, title = 'The salt road') {
  const start = page.getByTestId('start-screen');
  const main = page.getByTestId('main-layout');
  await start.or(main).first().waitFor();
  if (await start.isVisible()) {
    await start.getByRole('button', { name: 'New project' }).click();
    const dialog = page.getByRole('dialog', { name: 'New project' });
    await dialog.getByLabel('Title').fill(title);
    await dialog.getByRole('button', { name: 'Create' }).click();
    await main.waitFor();
  }
}

export async function openAbout(page) {
  await ensureProject(page);
  await page.getByRole('button', { name: 'Settings' }).click();
  await page.getByRole('button', { name: 'About Tessalind' }).click();
  return page.getByRole('dialog', { name: /^About / });
}

/** Overwrites fields of the first stored scene row behind the interface's back, as an older or damaged store would. */
export function patchFirstScene(page, fields) {
  return page.evaluate(
    (fields) =>
      new Promise((resolve, reject) => {
        const req = indexedDB.open('novel-app');
        req.onsuccess = () => {
          const tx = req.result.transaction('scenes', 'readwrite');
          const scenes = tx.objectStore('scenes');
          const all = scenes.getAll();
          all.onsuccess = () => scenes.put({ ...all.result[0], ...fields });
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        };
        req.onerror = () => reject(req.error);
      }),
    fields,
  );
}

/**
 * Runs in the page: replaces the chapters and scenes of the first stored project with `chapters`
 * ([{ title, scenes: [{ title, content, wordCount }] }]), in one transaction, as a large project would be
 * stored. Self-contained, so that a desktop session can run its source as well (tests/lib/desktop-project.mjs).
 */
export const writeManuscript = (chapters) =>
  new Promise((resolve, reject) => {
    const req = indexedDB.open('novel-app');
    req.onsuccess = () => {
      const tx = req.result.transaction(['parts', 'chapters', 'scenes'], 'readwrite');
      const parts = tx.objectStore('parts').getAll();
      parts.onsuccess = () => {
        const part = parts.result[0];
        const projectId = part.projectId;
        const now = Date.now();
        for (const name of ['chapters', 'scenes']) {
          const rows = tx.objectStore(name).getAll();
          rows.onsuccess = () => rows.result.filter((r) => r.projectId === projectId).forEach((r) => tx.objectStore(name).delete(r.id));
        }
        chapters.forEach((chapter, c) => {
          const chapterId = crypto.randomUUID();
          tx.objectStore('chapters').put({ id: chapterId, projectId, partId: part.id, title: chapter.title, order: c, targetWords: 0, numbered: true });
          chapter.scenes.forEach((scene, s) =>
            tx.objectStore('scenes').put({
              id: crypto.randomUUID(),
              projectId,
              chapterId,
              title: scene.title,
              synopsis: scene.synopsis ?? '',
              content: scene.content,
              status: 'drafting',
              pov: '',
              wordCount: scene.wordCount ?? 0,
              order: s,
              updatedAt: now,
            }),
          );
        });
      };
      tx.oncomplete = () => {
        req.result.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
    req.onerror = () => reject(req.error);
  });

/** `writeManuscript` in the page. */
export const seedManuscript = (page, chapters) => page.evaluate(writeManuscript, chapters);

/**
 * Empties the page's store (the database and localStorage) and reloads it: the browser profile is shared
 * by a file's tests, so each starts from nothing.
 */
export async function emptyStore(page) {
  await page.evaluate(() => indexedDB.deleteDatabase('novel-app'));
  await page.evaluate(() => localStorage.clear());
  await page.reload();
}

/** A new page of the served interface (`useServedInterface()`) over an empty store. */
export async function emptyPage(app) {
  const page = await app.browser.context.newPage();
  await page.goto(app.server.url);
  await emptyStore(page);
  return page;
}

/** A new page over an empty store with one project whose manuscript is `chapters` (as for `seedManuscript`). */
export async function seededPage(app, chapters) {
  const page = await emptyPage(app);
  await ensureProject(page);
  await seedManuscript(page, chapters);
  await reloadShell(page);
  return page;
}

/**
 * Makes sure the browser's store holds a project without a folder, from a plain page: a desktop page asks
 * for a folder for every new project and takes the project back without one. `chapters`, when given,
 * becomes its manuscript (as for `seedManuscript`).
 */
export async function folderlessProject(app, chapters) {
  const plain = await app.browser.context.newPage();
  try {
    await plain.goto(app.server.url);
    await ensureProject(plain);
    if (chapters) await seedManuscript(plain, chapters);
  } finally {
    await plain.close();
  }
}

/** Reloads the page until the shell is back, so that the interface reads what was stored behind its back. */
export async function reloadShell(page) {
  await page.reload();
  await page.getByTestId('main-layout').waitFor();
}

/** Every row of one object store of the database (`scenes`, `chapters`, ...). */
export function storedRows(page, name) {
  return page.evaluate(
    (name) =>
      new Promise((resolve, reject) => {
        const req = indexedDB.open('novel-app');
        req.onsuccess = () => {
          const all = req.result.transaction(name).objectStore(name).getAll();
          all.onsuccess = () => {
            req.result.close();
            resolve(all.result);
          };
          all.onerror = () => reject(all.error);
        };
        req.onerror = () => reject(req.error);
      }),
    name,
  );
}

/** Keeps a picture (its bytes as numbers) among the open project's images, as an imported one is kept. */
export function storeImage(page, name, bytes, mime = 'image/png') {
  return page.evaluate(
    ({ name, bytes, mime }) =>
      new Promise((resolve, reject) => {
        const req = indexedDB.open('novel-app');
        req.onsuccess = () => {
          const tx = req.result.transaction('images', 'readwrite');
          const projectId = localStorage.getItem('novel-app:projectId');
          tx.objectStore('images').put({ projectId, name, bytes: new Uint8Array(bytes), mime, addedAt: Date.now() });
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        };
        req.onerror = () => reject(req.error);
      }),
    { name, bytes, mime },
  );
}
