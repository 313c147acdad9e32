// Texts of the Copies tab and the inspectors' kept-copy line.

export function copiesKeptText(n: number): string {
  return n === 0 ? 'No copies kept yet' : n === 1 ? '1 copy kept' : `${n.toLocaleString()} copies kept`;
}

/** The change of a scene's words since a copy: present words minus the copy's. */
export function changeSince(delta: number): string {
  if (delta === 0) return 'unchanged since';
  return delta > 0 ? `${delta.toLocaleString()} added since` : `${(-delta).toLocaleString()} cut since`;
}

export const wordsText = (n: number) => `${n.toLocaleString()} ${n === 1 ? 'word' : 'words'}`;
