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
 * Replaces the chapters and scenes of the first stored project with `chapters`
 * ([{ title, scenes: [{ title, content, wordCount }] }]), in one transaction, as a large project would be stored.
 */
export function seedManuscript(page, chapters) {
  return page.evaluate(
    (chapters) =>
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
                  synopsis: '',
                  content: scene.content,
                  status: 'drafting',
                  pov: '',
                  wordCount: scene.wordCount,
                  order: s,
                  updatedAt: now,
                }),
              );
            });
          };
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
        };
        req.onerror = () => reject(req.error);
      }),
    chapters,
  );
}
