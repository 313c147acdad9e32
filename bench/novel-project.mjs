// The benchmark novel as a project: its chapters, each cut into scenes of about 700 words, as the
// typing and project-folder benchmarks store it.

export const docOf = (paragraphs) =>
  JSON.stringify({
    type: 'doc',
    content: paragraphs.map((text) => ({ type: 'paragraph', attrs: { align: null }, content: [{ type: 'text', text }] })),
  });

/** The whole novel as a project: its chapters, each cut into scenes of about 700 words at paragraph ends. */
export function novelChapters(novel) {
  const count = (s) => (s.match(/\S+/g) || []).length;
  return novel
    .split(/^CHAPTER \d+\s*$/m)
    .slice(1)
    .map((body, c) => {
      const scenes = [];
      let paragraphs = [];
      let words = 0;
      const cut = () => {
        scenes.push({ title: `Scene ${c + 1}.${scenes.length + 1}`, content: docOf(paragraphs), wordCount: words });
        paragraphs = [];
        words = 0;
      };
      for (const block of body.split(/\n\s*\n/)) {
        const line = block.replace(/\s+/g, ' ').trim();
        if (!line) continue;
        paragraphs.push(line);
        words += count(line);
        if (words >= 700) cut();
      }
      if (paragraphs.length) {
        // A short remainder joins the scene before it.
        const last = scenes.at(-1);
        if (last && words < 300) {
          const joined = [...JSON.parse(last.content).content.map((p) => p.content[0].text), ...paragraphs];
          scenes[scenes.length - 1] = { ...last, content: docOf(joined), wordCount: last.wordCount + words };
        } else cut();
      }
      return { title: `Chapter ${c + 1}`, scenes };
    });
}

