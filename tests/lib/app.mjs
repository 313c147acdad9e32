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
