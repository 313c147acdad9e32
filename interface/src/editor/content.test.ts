import { describe, expect, test } from 'vitest';
import { getSchema } from '@tiptap/core';
import { editorExtensions } from './extensions';
import { cutDocument, hasText, loadDocument, sceneWords } from './content';
import type { DocNode } from '../db/types';

const schema = getSchema(editorExtensions());
const doc = (...content: DocNode[]): DocNode => ({ type: 'doc', content });
const p = (...content: DocNode[]): DocNode => ({ type: 'paragraph', attrs: { align: null }, content });
// Key order as the editor writes it: type, marks, text.
const t = (text: string, marks?: DocNode['marks']): DocNode => (marks ? { type: 'text', marks, text } : { type: 'text', text });
const br: DocNode = { type: 'hardBreak' };
const emptyP: DocNode = { type: 'paragraph', attrs: { align: null } };

describe('stored content round trip', () => {
  // Each document is stored exactly as the editor writes it back.
  const cases: [string, DocNode][] = [
    ['plain paragraph', doc(p(t('One.')))],
    ['centred and ranged paragraphs', doc({ ...p(t('Centre')), attrs: { align: 'center' } }, { ...p(t('Right')), attrs: { align: 'right' } })],
    ['verse with line breaks', doc({ type: 'verse', content: [t('Roses'), br, t('violets')] }, emptyP)],
    [
      'picture block with every attribute',
      doc(p(t('Before')), { type: 'bundleImage', attrs: { name: 'a3d1c1de-2f0e-4b1a-9c55-0b4f5b9f3d11.png', alt: 'A map', placement: 'wrapLeft' } }, emptyP),
    ],
    ['picture block with defaults', doc({ type: 'bundleImage', attrs: { name: null, alt: '', placement: 'full' } }, emptyP)],
    ['heading level 3', doc({ type: 'heading', attrs: { level: 3 }, content: [t('Title')] })],
    ['marks', doc(p(t('b', [{ type: 'bold' }]), t('i', [{ type: 'italic' }, { type: 'underline' }]), t('s', [{ type: 'strike' }]), t('c', [{ type: 'code' }])))],
    [
      'link with its defaults',
      doc(p(t('here', [{ type: 'link', attrs: { href: 'https://example.org', target: '_blank', rel: 'noopener noreferrer nofollow', class: null, title: null } }]))),
    ],
    ['mention', doc(p(t('Mara', [{ type: 'mention', attrs: { entityId: 'e1', entityType: 'character' } }]), t(' ran.')))],
    [
      'lists, quote, rule and code',
      doc(
        { type: 'orderedList', attrs: { start: 3, type: null }, content: [{ type: 'listItem', content: [p(t('three'))] }] },
        { type: 'bulletList', content: [{ type: 'listItem', content: [p(t('dot')), { type: 'bulletList', content: [{ type: 'listItem', content: [p(t('in'))] }] }] }] },
        { type: 'blockquote', content: [p(t('quoted'))] },
        { type: 'horizontalRule' },
        { type: 'codeBlock', attrs: { language: null }, content: [t('x = 1')] },
        emptyP,
      ),
    ],
  ];
  test.each(cases)('%s', (_name, stored) => {
    const loaded = loadDocument(schema, JSON.stringify(stored));
    expect(loaded.fitted).toBe(true);
    expect(JSON.stringify(loaded.doc.toJSON())).toBe(JSON.stringify(stored));
  });

  test('legacy plain text opens as one paragraph per line, the text kept exactly', () => {
    const loaded = loadDocument(schema, '  One\r\nTwo\n');
    expect(loaded.fitted).toBe(true);
    expect(loaded.doc.toJSON()).toEqual(doc(p(t('  One')), p(t('Two')), emptyP));
  });

  test('blank content opens as one empty paragraph', () => {
    expect(loadDocument(schema, ' \n').doc.toJSON()).toEqual(doc(emptyP));
  });

  // Documents that do not fit the schema open as plain paragraphs of their text, never an error.
  const misfits: [string, unknown, DocNode][] = [
    ['an unknown node type', doc({ type: 'table', content: [{ type: 'row', content: [t('cell')] }] }, p(t('after'))), doc(p(t('cell')), p(t('after')))],
    ['an unknown mark', doc(p(t('x', [{ type: 'sparkle' }]))), doc(p(t('x')))],
    ['an empty text node', doc(p(t(''))), doc(emptyP)],
    ['a block where inline content belongs', doc(p(p(t('deep')))), doc(p(t('deep')))],
    ['a verse with breaks', doc({ type: 'verse', content: [t('a'), br, t('b')] }, { type: 'mystery' }), doc(p(t('a')), p(t('b')))],
    ['a doc with no content', { type: 'doc' }, doc(emptyP)],
  ];
  test.each(misfits)('%s', (_name, stored, expected) => {
    const loaded = loadDocument(schema, JSON.stringify(stored));
    expect(loaded.fitted).toBe(false);
    expect(loaded.doc.toJSON()).toEqual(expected);
  });
});

describe('scene word count', () => {
  const cases: [string, DocNode, number][] = [
    ['empty document', doc(emptyP), 0],
    ['two words and two spaces', doc(p(t('two  words'))), 2],
    ['a tab does not separate', doc(p(t('two\twords'))), 1],
    ['a no-break space does not separate', doc(p(t('two\u00a0words'))), 1],
    ['blocks separate', doc(p(t('one')), p(t('two')), { type: 'heading', attrs: { level: 2 }, content: [t('three')] }), 3],
    ['a hard break separates', doc({ type: 'verse', content: [t('one'), br, t('two')] }), 2],
    ['marks do not separate', doc(p(t('half', [{ type: 'italic' }]), t('way'))), 1],
    ['pictures and rules add no words', doc(p(t('a')), { type: 'bundleImage', attrs: { name: null, alt: 'x y', placement: 'full' } }, { type: 'horizontalRule' }, p(t('b'))), 2],
  ];
  test.each(cases)('%s', (_name, d, words) => expect(sceneWords(d)).toBe(words));
});

describe('cutting a document', () => {
  test('the block at the cut is split and every word is kept', () => {
    const d = schema.nodeFromJSON(doc(p(t('One two')), p(t('three four'))));
    const cut = 1 + 'One two'.length + 2 + 'three'.length;
    const [first, second] = cutDocument(d, cut);
    expect(first.toJSON()).toEqual(doc(p(t('One two')), p(t('three'))));
    expect(second.toJSON()).toEqual(doc(p(t(' four'))));
    expect(sceneWords(first.toJSON()) + sceneWords(second.toJSON())).toBe(4);
  });

  test('a half without text is found', () => {
    const d = schema.nodeFromJSON(doc(p(t('Only'))));
    const [first, second] = cutDocument(d, 1);
    expect(hasText(first)).toBe(false);
    expect(hasText(second)).toBe(true);
  });
});
