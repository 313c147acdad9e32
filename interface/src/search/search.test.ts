import { describe, expect, it } from 'vitest';
import type { DocNode, ManuscriptTree, MatterRow, SceneRow } from '../db/types';
import { manuscriptTree, sceneRow } from '../db/fixtures';
import { countIn, plainTextView, searchPattern } from './pattern';
import { replaceInDocument, replaceInText, replaceNthInDocument } from './replace';
import { ambiguousTitles, findInMatter, findInScenes, findInTitles } from './find';
import { documentText } from '../db/text';
import { countWords } from '../db/words';

const para = (...texts: (string | [string, string])[]): DocNode => ({
  type: 'paragraph',
  content: texts.map((t) => (typeof t === 'string' ? { type: 'text', text: t } : { type: 'text', text: t[0], marks: [{ type: t[1] }] })),
});
const doc = (...paragraphs: DocNode[]): DocNode => ({ type: 'doc', content: paragraphs });
const stored = (d: DocNode) => JSON.stringify(d);

describe('searchPattern', () => {
  const cases: [string, string, boolean, boolean, number][] = [
    // query, text, match case, whole word, occurrences
    ['the', 'the then other The', false, true, 2],
    ['the', 'the then other The', false, false, 4],
    ['the', 'the then other The', true, true, 1],
    ['The', 'the then other The', true, false, 1],
    ['a.b', 'a.b axb a.b', false, false, 2],
    ['(x)*', 'f(x)* and (x)', false, false, 1],
    ['$5-6', 'costs $5-6 today', false, false, 1],
    ['back\\slash', 'a back\\slash here', false, false, 1],
    ['  lamp  ', 'lamp lamps', false, true, 1],
    ['aa', 'aaaa', false, false, 2],
    // Accented letters are letters: a whole word ends only where the letters do.
    ['café', 'un café noir', false, true, 1],
    ['caf', 'un café noir', false, true, 0],
    ['CAFÉ', 'un café noir', false, false, 1],
    ['cafe', 'un café noir', false, false, 0],
    ['naïve', 'Naïve, naïvely', false, true, 1],
    ['_x', 'a_x _x', false, true, 1],
  ];
  it.each(cases)('%j in %j (case %s, whole %s) finds %i', (query, text, cs, ww, n) => {
    const pattern = searchPattern(query, cs, ww)!;
    expect(countIn(text, pattern)).toBe(n);
  });

  it('gives no pattern for a blank query', () => {
    expect(searchPattern('', false, true)).toBeUndefined();
    expect(searchPattern('  \t ', false, false)).toBeUndefined();
  });

  it('stops counting at 10,000 occurrences in one text', () => {
    expect(countIn('x '.repeat(12_000), searchPattern('x', false, true)!)).toBe(10_000);
  });
});

describe('plainTextView', () => {
  it('joins text nodes with a line break after each paragraph and lists their offsets', () => {
    const view = plainTextView(stored(doc(para('One ', ['two', 'italic']), { type: 'heading', content: [{ type: 'text', text: 'H' }] })));
    expect(view.text).toBe('One two\nH\n');
    expect(view.nodes).toEqual([
      { text: 'One ', offset: 0 },
      { text: 'two', offset: 4 },
      { text: 'H', offset: 8 },
    ]);
  });
  it('reads plain text as one node and broken JSON as nothing', () => {
    expect(plainTextView('plain words').nodes).toEqual([{ text: 'plain words', offset: 0 }]);
    expect(plainTextView('  {not json')).toEqual({ text: '', nodes: [] });
  });
});

describe('replacing', () => {
  const lamp = searchPattern('lamp', false, true)!;
  it('inserts the replacement exactly as typed', () => {
    expect(replaceInText('a lamp, a LAMP', lamp, '$& & $1 $$')).toEqual({ text: 'a $& & $1 $$, a $& & $1 $$', count: 2 });
    const r = replaceInDocument(doc(para('the lamp')), lamp, '$&-$`');
    expect(r.count).toBe(1);
    expect(plainTextView(stored(r.doc)).text).toBe('the $&-$`\n');
  });

  it('replaces every occurrence node by node and keeps the marks', () => {
    const d = doc(para('lamp one ', ['lamp', 'italic']), para('lamplight lamp'));
    const r = replaceInDocument(d, lamp, 'candle');
    expect(r.count).toBe(3);
    expect(plainTextView(stored(r.doc)).text).toBe('candle one candle\nlamplight candle\n');
    expect(r.doc.content![0].content![1].marks).toEqual([{ type: 'italic' }]);
    // The original is left alone.
    expect(plainTextView(stored(d)).text).toBe('lamp one lamp\nlamplight lamp\n');
  });

  it('replaces with nothing, and a phrase split by formatting or paragraphs is never found', () => {
    expect(replaceInText('a lamp here', lamp, '')).toEqual({ text: 'a  here', count: 1 });
    const phrase = searchPattern('old lamp', false, true)!;
    expect(replaceInDocument(doc(para('the old ', ['lamp', 'italic'])), phrase, 'x').count).toBe(0);
    expect(replaceInDocument(doc(para('the old'), para('lamp')), phrase, 'x').count).toBe(0);
  });

  it.each([
    [0, 'X lamp\nlamp\n'],
    [1, 'lamp X\nlamp\n'],
    [2, 'lamp lamp\nX\n'],
  ])('replaces occurrence %i alone', (index, text) => {
    const r = replaceNthInDocument(doc(para('lamp lamp'), para('lamp')), lamp, 'X', index);
    expect(r.replaced).toBe(true);
    expect(plainTextView(stored(r.doc)).text).toBe(text);
  });

  it('reports a missing occurrence', () => {
    expect(replaceNthInDocument(doc(para('lamp')), lamp, 'X', 1).replaced).toBe(false);
  });
});

const scene = (id: string, title: string, content: string, synopsis = ''): SceneRow => sceneRow({ id, title, content, synopsis });

function book(): ManuscriptTree {
  const chapter = (id: string, title: string, scenes: SceneRow[]) => ({ id, projectId: 'p', partId: '', title, order: 0, targetWords: 0, numbered: true, scenes });
  return manuscriptTree([
    {
      id: 'p1',
      projectId: 'p',
      title: 'The lamp',
      order: 0,
      targetWords: 0,
      chapters: [
        chapter('c1', 'Chapter one', [
          scene('s1', 'Lamp and lamp', stored(doc(para('x '.repeat(50) + 'a   lamp\there ' + 'lamp '.repeat(24)))), 'the lamp'),
          scene('s2', 'Nothing', stored(doc(para('no light')))),
        ]),
        chapter('c2', 'Chapter one', []),
      ],
    },
    { id: 'p2', projectId: 'p', title: 'Other', order: 1, targetWords: 0, chapters: [chapter('c3', 'Chapter one', [scene('s3', 'S', 'a lamp in plain text')])] },
    { id: 'p3', projectId: 'p', title: 'Other', order: 2, targetWords: 0, chapters: [chapter('c4', 'Chapter one', [])] },
  ]);
}

describe('finding', () => {
  const options = { caseSensitive: false, wholeWord: true };

  it('counts text, title and synopsis occurrences and keeps 20 snippets with squeezed context', () => {
    const results = findInScenes(book(), 'lamp', options);
    expect(results.map((r) => r.sceneId)).toEqual(['s1', 's3']);
    const [first] = results;
    expect([first.total, first.titleCount, first.synopsisCount, first.snippets.length]).toEqual([25 + 2 + 1, 2, 1, 20]);
    expect(first.snippets[0]).toEqual({ before: 'x '.repeat(16) + 'a ', match: 'lamp', after: ' here ' + 'lamp '.repeat(6), index: 0 });
    expect(first.snippets[0].before.length).toBeLessThanOrEqual(36);
    expect(findInScenes(book(), ' ', options)).toEqual([]);
  });

  it('finds titled parts and chapters and marks the ambiguous ones', () => {
    const titles = findInTitles(book(), 'chapter one', options);
    expect(titles.map((t) => [t.kind, t.id, t.position, t.firstSceneId])).toEqual([
      ['chapter', 'c1', 1, 's1'],
      ['chapter', 'c2', 2, null],
      ['chapter', 'c3', 3, 's3'],
      ['chapter', 'c4', 4, null],
    ]);
    expect([...ambiguousTitles(titles)].sort()).toEqual(['c1', 'c2', 'c3', 'c4']);
    expect(ambiguousTitles(titles.slice(1, 3)).size).toBe(0);
    const parts = findInTitles(book(), 'lamp', options);
    expect(parts).toEqual([{ kind: 'part', id: 'p1', title: 'The lamp', partTitle: 'The lamp', firstSceneId: 's1', position: 1, total: 1 }]);
  });

  it('finds matter pages by text and title, skipping unreadable contents', () => {
    const page = (id: string, title: string, content: string) => ({ id, title, content }) as MatterRow;
    const found = findInMatter([page('m1', 'Lamp', ''), page('m2', 'x', '{broken'), page('m3', 'y', stored(doc(para('lamp'))))], 'lamp', options);
    expect(found.map((r) => [r.pageId, r.total, r.titleMatches])).toEqual([
      ['m1', 1, true],
      ['m3', 1, false],
    ]);
  });
});

describe('plain text across a break between two runs of words', () => {
  const t = (text: string): DocNode => ({ type: 'text', text });
  // Every kind of break: inline leaves, and the end of each kind of block.
  const cases: [string, DocNode][] = [
    ['a line break', doc({ type: 'paragraph', content: [t('aloud:'), { type: 'hardBreak' }, t('The orchard')] })],
    ['a line break in a verse', doc({ type: 'verse', content: [t('aloud:'), { type: 'hardBreak' }, t('The orchard')] })],
    ['a picture', doc({ type: 'paragraph', content: [t('aloud:')] }, { type: 'bundleImage', attrs: { name: 'a.png' } }, { type: 'paragraph', content: [t('The orchard')] })],
    ['a rule', doc({ type: 'verse', content: [t('aloud:')] }, { type: 'horizontalRule' }, { type: 'paragraph', content: [t('The orchard')] })],
    ['a verse ending', doc({ type: 'verse', content: [t('aloud:')] }, { type: 'paragraph', content: [t('The orchard')] })],
    ['a code block ending', doc({ type: 'codeBlock', content: [t('aloud:')] }, { type: 'paragraph', content: [t('The orchard')] })],
    ['a quote ending', doc({ type: 'blockquote', content: [{ type: 'verse', content: [t('aloud:')] }] }, { type: 'paragraph', content: [t('The orchard')] })],
    ['a list item ending', doc({ type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [t('aloud:')] }] }] }, { type: 'verse', content: [t('The orchard')] })],
  ];
  it.each(cases)('%s shows as a space in a snippet and separates words in counts', (_name, d) => {
    const [found] = findInScenes(manuscriptTree([{ id: 'p1', projectId: 'p', title: '', order: 0, targetWords: 0, chapters: [{ id: 'c', projectId: 'p', partId: 'p1', title: 'C', order: 0, targetWords: 0, numbered: true, scenes: [scene('s', 'S', stored(d))] }] }]), 'orchard', { caseSensitive: false, wholeWord: true });
    expect(found.snippets[0].before).toBe('aloud: The ');
    expect(countWords(documentText(d))).toBe(3);
  });
});

