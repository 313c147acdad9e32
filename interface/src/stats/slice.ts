// The store's actions for a writing sprint: started, stopped early, run to its end, and put away.
import { manuscriptWords } from '../store/selectors';
import type { SliceKit } from '../store/kit';

export interface SprintActions {
  startSprint(minutes: number, goal: number | null): void;
  stopSprint(): void;
  finishSprint(): void;
  clearSprint(): void;
}

export function sprintActions({ get, set }: SliceKit): SprintActions {
  return {
    startSprint(minutes, goal) {
      set({ sprint: { startedAt: Date.now(), minutes, goal, startWords: manuscriptWords(get().manuscript), endedAt: null } });
    },

    stopSprint() {
      const sprint = get().sprint;
      if (sprint && sprint.endedAt === null) set({ sprint: { ...sprint, endedAt: Date.now() } });
    },

    finishSprint() {
      const sprint = get().sprint;
      if (sprint && sprint.endedAt === null) set({ sprint: { ...sprint, endedAt: sprint.startedAt + sprint.minutes * 60000 } });
    },

    clearSprint: () => set({ sprint: null }),
  };
}
