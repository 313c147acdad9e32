// The pictures a project names anywhere: the set a reconciliation keeps.
import type { DocNode, EntityImage } from '../db/types';

export interface PictureReferences {
  project: { coverImage?: string; printStyle?: Record<string, unknown> | unknown };
  scenes?: { content?: string }[];
  matter?: { content?: string }[];
  notes?: { content?: string }[];
  entities?: { portraitImage?: string; images?: EntityImage[] }[];
  chapters?: { print?: unknown }[];
}

const imageName = (entry: EntityImage | undefined): string | undefined =>
  typeof entry === 'string' ? entry : entry && typeof entry === 'object' ? entry.name : undefined;

function addDocumentPictures(stored: unknown, into: Set<string>): void {
  if (typeof stored !== 'string' || !/^\s*\{/u.test(stored)) return;
  let doc: unknown;
  try {
    doc = JSON.parse(stored);
  } catch {
    return;
  }
  const walk = (node: unknown) => {
    if (!node || typeof node !== 'object') return;
    const n = node as DocNode;
    if (n.type === 'bundleImage' && typeof n.attrs?.name === 'string' && n.attrs.name !== '') into.add(n.attrs.name);
    if (Array.isArray(n.content)) n.content.forEach(walk);
  };
  walk(doc);
}

export function referencedPictures(file: PictureReferences): Set<string> {
  const names = new Set<string>();
  const add = (name: unknown) => {
    if (typeof name === 'string' && name !== '') names.add(name);
  };
  add(file.project?.coverImage);
  type Named = { file?: unknown } | undefined;
  const style = file.project?.printStyle as
    | { customOrnaments?: Record<string, Named>; chapterArt?: Named; chapterVerso?: Named; chapterFrame?: { corner?: unknown } }
    | undefined;
  for (const key of ['scene', 'chapter', 'part']) add(style?.customOrnaments?.[key]?.file);
  // The printed book's own artwork, the book's and each chapter's: a folder written anew (Save as)
  // gets them back from the database copies only when they are kept here.
  add(style?.chapterArt?.file);
  add(style?.chapterVerso?.file);
  add(style?.chapterFrame?.corner);
  for (const chapter of file.chapters ?? []) {
    const print = chapter.print as { art?: Named; verso?: Named } | undefined;
    add(print?.art?.file);
    add(print?.verso?.file);
  }
  for (const entity of file.entities ?? []) {
    const images = Array.isArray(entity.images) ? entity.images : [];
    if (entity.portraitImage) {
      add(entity.portraitImage);
      images.forEach((i) => add(imageName(i)));
    } else images.forEach((i) => add(imageName(i)));
  }
  for (const rows of [file.scenes, file.matter, file.notes]) for (const row of rows ?? []) addDocumentPictures(row.content, names);
  return names;
}
