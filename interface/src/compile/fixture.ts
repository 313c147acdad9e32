// A small book that exercises every rule of the compile: parts, a prologue, skipped and empty
// scenes, an excluded chapter, print overrides, matter for different targets, and rich text with
// marks, links, alignment, verse, quotes, lists, pictures and rules. Used by the tests.
import type { ChapterNode, DocNode, ManuscriptTree, MatterRow, PartNode, SceneRow, SceneStatus } from '../db/types';

const text = (t: string, ...marks: (string | { type: string; attrs?: Record<string, unknown> })[]): DocNode => ({
  type: 'text',
  text: t,
  ...(marks.length ? { marks: marks.map((m) => (typeof m === 'string' ? { type: m } : m)) } : {}),
});
const para = (...content: DocNode[]): DocNode => ({ type: 'paragraph', content });
const doc = (...content: DocNode[]) => JSON.stringify({ type: 'doc', content });

let serial = 0;
function scene(title: string, content: string, status: SceneStatus = 'done', synopsis = ''): SceneRow {
  const id = `scene-${++serial}`;
  return { id, projectId: 'p', chapterId: '', title, synopsis, content, status, pov: '', wordCount: 0, order: 0, updatedAt: 0 };
}
function chapter(id: string, title: string, scenes: SceneRow[], extra: Partial<ChapterNode> = {}): ChapterNode {
  return {
    id, projectId: 'p', partId: '', title, order: 0, targetWords: 0, numbered: true,
    scenes: scenes.map((s, order) => ({ ...s, chapterId: id, order })),
    ...extra,
  };
}
function part(id: string, title: string, chapters: ChapterNode[]): PartNode {
  return { id, projectId: 'p', title, order: 0, targetWords: 0, chapters: chapters.map((c, order) => ({ ...c, partId: id, order })) };
}
function matter(id: string, position: 'front' | 'back', title: string, content: string, extra: Partial<MatterRow> = {}): MatterRow {
  return { id, projectId: 'p', position, title, content, order: 0, included: true, updatedAt: 0, ...extra };
}

/** The picture the fixture's scene shows. */
export const FIXTURE_PICTURE = 'a1b2c3d4-0000-4000-8000-000000000001.png';

export function fixtureBook(): { tree: ManuscriptTree; matter: MatterRow[] } {
  serial = 0;
  const rich = doc(
    para(text('It was '), text('not', 'italic'), text(' a '), text('good', 'bold'), text(' day.')),
    para(text('The map lay on the table.')),
    { type: 'paragraph', attrs: { align: 'center' }, content: [text('A letter, centred.')] },
    para(text('See '), text('the archive', { type: 'link', attrs: { href: 'https://example.org/a b' } }), text('.')),
    { type: 'verse', content: [text('Roses are red,'), { type: 'hardBreak' }, text('violets are blue.'), { type: 'hardBreak' }] },
    { type: 'bundleImage', attrs: { name: FIXTURE_PICTURE, alt: 'The old map', placement: 'half' } },
    { type: 'bundleImage', attrs: { name: FIXTURE_PICTURE, alt: '', placement: 'sideways' } },
    { type: 'bundleImage', attrs: { alt: 'no name' } },
    { type: 'blockquote', content: [para(text('Quoted once.')), para(), para(text('Quoted twice.'))] },
    { type: 'orderedList', content: [{ type: 'listItem', content: [para(text('first'))] }, { type: 'listItem', content: [para(text('second'))] }] },
    { type: 'heading', attrs: { level: 3 }, content: [text('A heading inside')] },
    { type: 'codeBlock', content: [text('ignored code')] },
  );
  const withRule = doc(para(text('Before the rule.')), { type: 'horizontalRule' }, para(text('After the rule.')));
  const tree: ManuscriptTree = {
    id: 'p', title: 'The Long Way Home', author: 'Ann Marie Smith', targetWords: 0, createdAt: 0, updatedAt: 0,
    parts: [
      part('part-1', 'Departure', [
        chapter('prologue', 'Before', [scene('Dawn', doc(para(text('Long ago.'))))], { numbered: false }),
        chapter('ch-a', 'The Map', [
          scene('Opening', rich, 'done'),
          scene('Draft idea', doc(para(text('Skipped words here.'))), 'todo'),
          scene('Empty', '', 'done'),
          scene('Rule', withRule, 'drafting', 'They argue.'),
        ]),
        chapter('ch-skipped', 'All Todo', [scene('Later', doc(para(text('Not yet.'))), 'todo')]),
        chapter('ch-b', 'The Road', [scene('Plain', 'First line.\r\n\r\nSecond line.', 'done')], {
          print: { ornament: 'fleuron', dropCap: 'raised' },
        }),
      ]),
      part('part-2', 'Return', [
        chapter('ch-excluded', 'Cut', [scene('Gone', doc(para(text('Cut text.'))))]),
        chapter('ch-c', 'Home', [scene('Damaged', '{"type":"doc","content":['), scene('Last', doc(para(text('The end.'))))]),
      ]),
      part('part-3', 'Appendix', [chapter('ch-appendix', 'Notes', [scene('N', doc(para(text('Notes.'))))])]),
    ],
  };
  const pages = [
    matter('m-ded', 'front', 'Dedication', doc(para(text('For Jo.')))),
    matter('m-copy', 'front', 'Copyright', doc(para(text('All rights reserved.'))), { includeIn: 'print' }),
    matter('m-ebook', 'front', 'Ebook note', doc(para(text('Ebook only.'))), { includeIn: 'ebook' }),
    matter('m-off', 'back', 'Acknowledgements', doc(para(text('Thanks.'))), { included: false }),
    matter('m-about', 'back', 'About the author', doc(para(text('Ann writes.')))),
  ].map((m, order) => ({ ...m, order }));
  return { tree, matter: pages };
}

/** The excluded chapters of the fixture's settings. */
export const FIXTURE_EXCLUDED = ['ch-excluded', 'ch-appendix'];
