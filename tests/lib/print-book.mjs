// The small book the print view's browser tests lay out, and what they read of the fake typesetter.

const doc = (text) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

/** Three chapters of one short scene each. */
export const printChapters = ['Arrival', 'The mill', 'Departure'].map((title) => ({
  title,
  scenes: [{ title: `${title} scene`, content: doc(`The ${title.toLowerCase()} was long and grey.`), wordCount: 7 }],
}));

/** The sample pages the interface has asked the fake desktop's typesetter for. */
export const previews = (fake) => fake.typeset.calls.filter((c) => c.command === 'typeset_preview');
