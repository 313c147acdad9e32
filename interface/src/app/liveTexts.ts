// The kinds of text the live fields write, by the name their fields give, and the start-up step that
// stores what a page that went could not.
import { database } from '../db/database';
import * as repo from '../db/repository';
import { storeUnsentTexts, type TextKind } from '../db/unsent';
import { captionTexts, entryFieldTexts } from '../bible/actions';
import { eventTexts } from '../timeline/repository';
import { sceneFieldTexts } from '../planning/slice';

const partTitles: TextKind = {
  read: async (id) => (await database().parts.get(id))?.title,
  write: (id, _key, title) => repo.updatePart(id, { title }),
};

/** The word target, typed as digits and stored as a number. */
const targetWords: TextKind = {
  read: async (id) => {
    const n = (await database().projects.get(id))?.targetWords;
    return n === undefined ? undefined : String(n);
  },
  write: (id, _key, text) => repo.updateProject(id, { targetWords: Number(text) || 0 }),
};

export const liveTextKinds: Record<string, TextKind> = {
  event: eventTexts,
  entryField: entryFieldTexts,
  caption: captionTexts,
  sceneField: sceneFieldTexts,
  part: partTitles,
  targetWords,
};

/** Stores the texts the last page kept for the next start and tells how many; never fails. */
export const storeLastPageTexts = (): Promise<number> => storeUnsentTexts(liveTextKinds).catch(() => 0);
