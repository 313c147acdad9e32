import { describe, expect, it } from 'vitest';
import { contentText, joinDocuments, matterKind, matterIncluded, mentionedEntityIds, readDocument, writeDocument } from './text';
import type { DocNode } from './types';

const para = (text?: string): DocNode => (text ? { type: 'paragraph', content: [{ type: 'text', text }] } : { type: 'paragraph' });
const doc = (...content: DocNode[]) => writeDocument({ type: 'doc', content });

describe('stored rich text', () => {
  it('reads legacy plain text as one paragraph per line', () => {
    expect(readDocument('A\r\n\r\nB').content).toEqual([para('A'), para(), para('B')]);
    expect(readDocument('  ').content).toEqual([para()]);
    expect(readDocument('{"type":"other"}').content).toEqual([para('{"type":"other"}')]);
  });

  it('gives plain text of documents, legacy text and broken JSON', () => {
    expect(contentText(doc(para('One'), { type: 'heading', content: [{ type: 'text', text: 'Two' }] }))).toBe('One\nTwo\n');
    expect(contentText('just text')).toBe('just text');
    expect(contentText('{broken')).toBe('');
    expect(contentText('')).toBe('');
  });

  it('joins documents without the empty paragraphs between them', () => {
    const joined = joinDocuments(doc(para('One'), para(), para(' ')), doc(para(), para('Two')));
    expect(readDocument(joined).content).toEqual([para('One'), para('Two')]);
    expect(readDocument(joinDocuments('', '')).content).toEqual([para()]);
  });

  it('lists mentioned entities once, in order of appearance', () => {
    const m = (id: string) => ({ type: 'mention', attrs: { entityId: id } });
    const content = doc({ type: 'paragraph', content: [{ type: 'text', text: 'a', marks: [m('x')] }, { type: 'text', text: 'b', marks: [m('y'), m('x')] }] });
    expect(mentionedEntityIds(content)).toEqual(['x', 'y']);
    expect(mentionedEntityIds('{nope')).toEqual([]);
  });

  it.each([
    ['Acknowledgments to my family', 'acknowledgements'],
    ['Dedications', undefined],
    ['  About the Author ', 'aboutAuthor'],
    ['Blank page', 'blank'],
    ['Also by', 'alsoBy'],
  ])('matter titled %j has kind %j', (title, kind) => {
    expect(matterKind({ title })).toBe(kind);
  });

  it('includes matter by target', () => {
    expect(matterIncluded({ included: true, includeIn: 'print' }, 'ebook')).toBe(false);
    expect(matterIncluded({ included: true, includeIn: 'print' }, 'manuscript')).toBe(true);
    expect(matterIncluded({ included: false }, 'manuscript')).toBe(false);
  });
});
