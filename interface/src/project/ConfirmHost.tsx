// The one place the project commands ask the writer before a file joins or replaces a project.
import { useEffect } from 'react';
import { useConfirm } from '../ui/Modal';
import type { ProjectFile } from './projectFile';
import { openProjectQuestion, openProjectQuestionInSettings } from './confirmOpen';

type Ask = (title: string, body?: string) => Promise<boolean>;
let asker: Ask | null = null;

/** Mounted once by the shell; while it is not, nothing is confirmed. */
export function ConfirmHost() {
  const { ask, dialog } = useConfirm();
  useEffect(() => {
    asker = ask;
    return () => {
      if (asker === ask) asker = null;
    };
  });
  return dialog;
}

export const askConfirm: Ask = (title, body) => (asker ? asker(title, body) : Promise.resolve(false));

/** Answers whether a project file may be loaded, given how it stands against the app's copy. */
export type ConfirmLoad = (file: ProjectFile, age: number, exists: boolean) => Promise<boolean>;

/** Confirmation of the start screen, the project switcher and the rail. */
export const confirmA: ConfirmLoad = (file, age, exists) => {
  const q = openProjectQuestion(file.project.title, age, exists);
  return askConfirm(q.title, q.body);
};

/** Confirmation of the Project file section. */
export const confirmB: ConfirmLoad = (file, age, exists) => {
  const q = openProjectQuestionInSettings(file.project.title, age, exists);
  return askConfirm(q.title, q.body);
};
