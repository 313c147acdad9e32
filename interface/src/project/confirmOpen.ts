// The question asked before a project file joins or replaces a project in the app.
export const OLDER_WARNING_MS = 120000;

export interface OpenQuestion {
  title: string;
  body: string;
}

export function openProjectQuestion(projectTitle: string, ageMs: number, alreadyInApp: boolean): OpenQuestion {
  const quoted = `"${projectTitle}"`;
  if (!alreadyInApp) {
    return { title: 'Open this project?', body: `${quoted} will be added to your projects. Nothing currently open is affected.` };
  }
  let body = `${quoted} is already open. Loading this file will replace it.`;
  if (ageMs > OLDER_WARNING_MS) {
    const hours = Math.floor(ageMs / 3600000);
    const amount = hours >= 1 ? `${hours} hour${hours === 1 ? '' : 's'}` : `${Math.round(ageMs / 60000)} minutes`;
    body += `\n\nWarning: this file is older than the copy in the app by about ${amount}.`;
  }
  return { title: 'Replace this project?', body };
}

/** The shorter question of the Project file section, whose warning counts minutes only. */
export function openProjectQuestionInSettings(projectTitle: string, ageMs: number, alreadyInApp: boolean): OpenQuestion {
  const quoted = `"${projectTitle}"`;
  if (!alreadyInApp) return { title: 'Open this project?', body: `${quoted} will be added to your projects.` };
  let body = `${quoted} is already open. Loading this file will replace it.`;
  if (ageMs > OLDER_WARNING_MS) body += `\n\nWarning: this file is about ${Math.round(ageMs / 60000)} minutes older than the copy in the app.`;
  return { title: 'Replace this project?', body };
}
