// What a feature's slice of the store gets from the composition (reading and setting the state,
// reloading after a write, recording undo steps) and the action shapes the slices share.
import type { Touched, TouchedRows } from '../db/repository';
import type { Id } from '../db/types';
import type { AppData, AppState } from './state';

export interface SliceKit {
  get: () => AppState;
  set: (partial: Partial<AppState>) => void;
  /** Reloads the open project and marks it unsaved. */
  commit: () => Promise<void>;
  /**
   * Lays the rows a change wrote over the store and marks the project unsaved. A change that has the
   * rows it wrote in hand (as a read would give them) passes them as `written`, and they are not read again.
   */
  commitRows: (touched: Touched, written?: TouchedRows) => Promise<void>;
  /**
   * Pushes the undo entry of a change made. `watch` reads the rows the entry would write back; undo
   * refuses when they differ from what the change left, so later work is never overwritten.
   */
  undoable: (label: string, apply: () => Promise<void | TouchedRows>, watch?: () => Promise<unknown>, touches?: Touched) => Promise<void>;
  /** Leaves the Copies tab, whose document is about to change. */
  closeCopiesTab: () => Partial<AppData>;
}

export const quoted = (title: string) => `"${title}"`;

/** The table access of one list of rows, as the shared action shapes use it. */
export interface RowTable<Row> {
  get(id: Id): Promise<Row | undefined>;
  put(row: Row): Promise<void>;
  update(id: Id, patch: Partial<Row>): Promise<void>;
  remove(id: Id): Promise<void>;
}

type RowList = Exclude<keyof Touched, 'project'>;
type Selection = 'selectedMatterId' | 'selectedNoteId';

/** The patch action of one kind of row: writes the patch and lays the written row over the store. */
export function patchAction<Row>(kit: SliceKit, update: (id: Id, patch: Partial<Row>) => Promise<void>, list: RowList) {
  return async (id: Id, patch: Partial<Row>): Promise<void> => {
    await update(id, patch);
    await kit.commitRows({ [list]: [id] });
  };
}

/**
 * The add / patch / remove actions of a list whose rows have titles: each writes, reloads and marks
 * the project unsaved; adding and removing are undoable, and a removed row is no longer selected.
 */
export function rowActions<Row extends { title: string }>(kit: SliceKit, table: RowTable<Row>, list: RowList, selection?: Selection) {
  const { get, set, commit, undoable } = kit;
  return {
    /** Adds the row `create` writes; `select` gives what the store shows afterwards. */
    async add(create: () => Promise<Id>, label: string, select?: (id: Id) => Partial<AppState>): Promise<void> {
      const id = await create();
      await commit();
      if (select) set(select(id));
      await undoable(label, () => table.remove(id), () => table.get(id));
    },

    patch: patchAction<Row>(kit, table.update, list),

    async remove(id: Id): Promise<void> {
      const row = await table.get(id);
      await table.remove(id);
      if (selection && get()[selection] === id) set({ [selection]: null });
      await commit();
      if (row) await undoable(`deleting ${quoted(row.title)}`, () => table.put(row), () => table.get(id));
    },

    /** Moves a row; moving is not an undo step. */
    async move(reorder: () => Promise<void>): Promise<void> {
      await reorder();
      await commit();
    },
  };
}
