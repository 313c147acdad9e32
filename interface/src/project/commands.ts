// The project-folder commands (save, save as, open) are registered here by the folder module, so the
// shell, the start screen and the error screen can call them before that module exists.
import { isDesktop } from '../desktop';
import { getApp } from '../store';
import type { ConfirmLoad } from './ConfirmHost';

export interface ProjectCommands {
  /** Writes the project into its folder, or asks for one; true when it saved. */
  save(): Promise<boolean>;
  saveAs(): Promise<boolean>;
  /** Writes the current project into a folder without a notice on success (autosave); true when it wrote. */
  writeProjectFolder(folder: string): Promise<boolean>;
  /** Without `confirm`, the writer is asked as on the start screen. */
  openProjectFolder(confirm?: ConfirmLoad): Promise<void>;
  openProjectText(text: string, confirm?: ConfirmLoad): Promise<void>;
}

const notReady = async () => {
  getApp().setNotice(isDesktop ? 'Project folders are not available yet.' : 'Saving to a folder needs the desktop app.');
  return false;
};

const openNotReady = async () => getApp().setNotice('Opening project files is not available yet.');

let commands: ProjectCommands = {
  save: notReady,
  saveAs: notReady,
  writeProjectFolder: async () => false,
  openProjectFolder: openNotReady,
  openProjectText: openNotReady,
};
let registered = false;

export function registerProjectCommands(c: ProjectCommands): void {
  commands = c;
  registered = true;
}

export const projectCommands = (): ProjectCommands => commands;
export const projectCommandsReady = () => registered;
