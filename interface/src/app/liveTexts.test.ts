// @vitest-environment jsdom
import 'fake-indexeddb/auto';
import { beforeEach, describe, expect, it } from 'vitest';
import * as repo from '../db/repository';
import * as bibleRows from '../bible/rows';
import * as timelineRepo from '../timeline/repository';
import { keepUnsentTexts } from '../db/unsent';
import { storeLastPageTexts } from './liveTexts';

const kept = () => Object.keys(localStorage).filter((k) => k.startsWith('novel-app:unsent:'));

describe('texts kept when the page went', () => {
  beforeEach(() => localStorage.clear());

  it('are stored only where the row still holds their base, and every record goes', async () => {
    const project = await repo.createProject('Book');
    const event = await timelineRepo.createEvent(project.id, { title: 'Arri', whenLabel: 'Tuesday', description: 'Rain' });
    const entry = await bibleRows.createEntity(project.id, 'character', 'Catherine');
    const age = (await bibleRows.getEntity(entry))!.fields.find((f) => f.label === 'Age')!;
    await bibleRows.modifyEntity(entry, (e) => ({ fields: e.fields.map((f) => (f.id === age.id ? { ...f, value: '1' } : f)) }));
    const gone = await timelineRepo.createEvent(project.id, { title: 'Old' });
    await timelineRepo.deleteEvent(gone);

    keepUnsentTexts([
      // The row holds the base: the text the page could not store goes in.
      { target: { kind: 'event', id: event, key: 'title' }, text: 'Arrival', base: 'Arri' },
      // The write on its way when the page went landed: the newest text still goes in.
      { target: { kind: 'entryField', id: entry, key: age.id }, text: '17', base: '', sending: '1' },
      // The row changed since: the newer text stays.
      { target: { kind: 'event', id: event, key: 'whenLabel' }, text: 'Tuesday night', base: 'Monday' },
      // The row is gone.
      { target: { kind: 'event', id: gone, key: 'title' }, text: 'Older', base: 'Old' },
      // A kind nobody writes, and a key that is no text of the row.
      { target: { kind: 'nothing', id: event, key: 'title' }, text: 'x', base: 'Arrival' },
      { target: { kind: 'event', id: event, key: 'projectId' }, text: 'x', base: project.id },
    ]);
    localStorage.setItem('novel-app:unsent:broken', '{"target": {"kind": "event"');
    localStorage.setItem('novel-app:unsent:wrong', JSON.stringify({ target: { kind: 'event', id: event, key: 'description' }, text: 7, base: 'Rain' }));

    expect(await storeLastPageTexts()).toBe(2);
    const stored = (await timelineRepo.getEvent(event))!;
    expect([stored.title, stored.whenLabel, stored.description, stored.projectId]).toEqual(['Arrival', 'Tuesday', 'Rain', project.id]);
    expect((await bibleRows.getEntity(entry))!.fields.find((f) => f.id === age.id)!.value).toBe('17');
    expect(await timelineRepo.getEvent(gone)).toBeUndefined();
    expect(kept()).toEqual([]);
    // A second start finds nothing to store.
    expect(await storeLastPageTexts()).toBe(0);
  });
});
