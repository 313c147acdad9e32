// A received project folder's file whose one scene nests its words deeper than any project does, made by
// the tests that check the nesting limit in a browser and in the desktop window.

/** A scene whose words sit inside `levels` quotes, as a received folder may hold it. */
export const deepScene = (levels) =>
  `{"type":"doc","content":[${'{"type":"blockquote","content":['.repeat(levels)}{"type":"paragraph","content":[{"type":"text","text":"Deep words."}]}${']}'.repeat(levels)}]}`;

/** A whole project file, as a saved folder holds it, with `content` as its one scene's text. */
export function projectFile(content) {
  return {
    format: 'novel-app-backup',
    version: 5,
    exportedAt: '2026-01-01T00:00:00.000Z',
    project: { id: 'deep', title: 'Deep', author: '', targetWords: 1000, createdAt: 1, updatedAt: 1 },
    parts: [{ id: 'pa', projectId: 'deep', title: 'One', order: 0, targetWords: 0 }],
    chapters: [{ id: 'ch', projectId: 'deep', partId: 'pa', title: 'Ch', order: 0, targetWords: 0, numbered: true }],
    scenes: [{ id: 'sc', projectId: 'deep', chapterId: 'ch', title: 'Sc', synopsis: '', content, status: 'todo', pov: '', wordCount: 0, order: 0, updatedAt: 1 }],
  };
}
