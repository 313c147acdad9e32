// A record with an empty title still needs something to show and a name to be read out by; the stored
// title stays empty, so the stand-in is drawn muted and never saved.
const standIns = { scene: 'Untitled scene', chapter: 'Untitled chapter', part: 'Untitled part', matter: 'Untitled page', note: 'Untitled note' } as const;

export type TitledKind = keyof typeof standIns;

/** The title as the writer reads it: the stored one, or the kind's stand-in when it is blank. */
export function shownTitle(title: string, kind: TitledKind): string {
  return title.trim() === '' ? standIns[kind] : title;
}

/** The title for a heading or a row: a muted stand-in when the stored one is blank. */
export function Title({ title, kind }: { title: string; kind: TitledKind }) {
  return title.trim() === '' ? <span className="untitled">{standIns[kind]}</span> : <>{title}</>;
}
