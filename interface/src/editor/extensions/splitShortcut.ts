// Ctrl or Cmd with Shift and Enter splits the scene at the caret.
import { Extension } from '@tiptap/core';

export interface SplitShortcutOptions {
  /**
   * Called on the key; without it the key does nothing of its own.
   * @default null
   */
  onSplit: (() => void) | null;
}

export const SplitShortcut = Extension.create<SplitShortcutOptions>({
  name: 'splitShortcut',
  priority: 1000,

  addOptions() {
    return { onSplit: null };
  },

  addKeyboardShortcuts() {
    return {
      'Mod-Shift-Enter': () => {
        if (!this.options.onSplit) return false;
        this.options.onSplit();
        return true;
      },
    };
  },
});
