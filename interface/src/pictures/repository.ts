// The database copies of a project's pictures: their table's reads and writes. Each one logs a failure
// and answers with a value (false, nothing, an empty list, zero) rather than throwing.
import { database } from '../db/database';
import type { Id, ImageRow } from '../db/types';

const now = () => Date.now();

export async function putImage(projectId: Id, name: string, bytes: Uint8Array, mime: string): Promise<boolean> {
  try {
    await database().images.put({ projectId, name, bytes, mime, addedAt: now() });
    return true;
  } catch (e) {
    console.warn(`Could not mirror image ${name}:`, e);
    return false;
  }
}

export async function getImage(projectId: Id, name: string): Promise<ImageRow | undefined> {
  try {
    return await database().images.get([projectId, name]);
  } catch (e) {
    console.warn(`Could not read mirrored image ${name}:`, e);
    return undefined;
  }
}

export async function deleteImage(projectId: Id, name: string): Promise<void> {
  try {
    await database().images.delete([projectId, name]);
  } catch (e) {
    console.warn(`Could not remove mirrored image ${name}:`, e);
  }
}

export async function listImageNames(projectId: Id): Promise<string[]> {
  try {
    // Keys only: the pictures' bytes stay on disk.
    const keys = await database().images.where('projectId').equals(projectId).primaryKeys();
    return keys.map((k) => (k as unknown as [string, string])[1]);
  } catch (e) {
    console.warn('Could not list mirrored images:', e);
    return [];
  }
}

export async function countImages(projectId: Id): Promise<number> {
  try {
    return await database().images.where('projectId').equals(projectId).count();
  } catch (e) {
    console.warn('Could not count mirrored images:', e);
    return 0;
  }
}
