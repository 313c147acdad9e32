// Start-up of the store: the composition fills the one store every view subscribes to.
import { appStore } from '../store';
import { createAppStore } from './appStore';

let installed = false;

/** Fills the program's store with its state and actions; run once, before the shell is shown. */
export function installApp(): void {
  if (installed) return;
  installed = true;
  createAppStore(appStore);
  // Pending style writes go out as soon as the page is hidden (the window closing or sent away).
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'hidden') void appStore.getState().flushStyles();
    });
  }
}
