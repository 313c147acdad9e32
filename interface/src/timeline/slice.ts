// The store's actions for the timeline's events.
import * as repo from './repository';
import type { EventRow, Id } from '../db/types';
import { rowActions, type SliceKit } from '../store/kit';

export interface EventActions {
  addEvent(fields?: Partial<EventRow>, after?: Id): Promise<void>;
  patchEvent(id: Id, patch: Partial<EventRow>): Promise<void>;
  removeEvent(id: Id): Promise<void>;
  moveEvent(id: Id, index: number): Promise<void>;
}

const table = { get: repo.getEvent, put: repo.putEvent, update: repo.updateEvent, remove: repo.deleteEvent };

export function eventActions(kit: SliceKit): EventActions {
  const rows = rowActions<EventRow>(kit, table, 'events');
  return {
    async addEvent(fields, after) {
      const projectId = kit.get().currentProjectId;
      if (!projectId) return;
      await rows.add(() => repo.createEvent(projectId, fields, after), 'new event');
    },
    patchEvent: rows.patch,
    removeEvent: rows.remove,
    moveEvent: (id, index) => rows.move(() => repo.reorderEvent(id, index)),
  };
}
