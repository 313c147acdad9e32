import { readFileSync } from 'node:fs';
import { describe, expect, test } from 'vitest';
import nspell from 'nspell';
import { acceptable, allowedWords, checkDocuments, matchCase, scopeDocuments, spellText, suggestionsFor, wordsOf } from './check';
import type { ManuscriptTree, MatterRow } from '../db/types';

const dict = (ext: string) => readFileSync(new URL(`../../node_modules/dictionary-en-gb/index.${ext}`, import.meta.url), 'utf8');
const speller = nspell(dict('aff'), dict('dic'));
const check = (w: string) => speller.correct(w);
const suggest = (w: string) => speller.suggest(w);

const para = (...lines: string[]) => ({
  type: 'paragraph',
  content: lines.flatMap((text, i) => (i ? [{ type: 'hardBreak' }, { type: 'text', text }] : [{ type: 'text', text }])),
});
const stored = (...blocks: object[]) => JSON.stringify({ type: 'doc', content: blocks });

describe('words of a text', () => {
  const cases: [string, string, string[]][] = [
    ['apostrophes at the ends are not part of a word', "'Tis the dogs' bone", ['Tis', 'the', 'dogs', 'bone']],
    ['curly apostrophes and hyphens inside are', 'Vance’s mother-in-law', ['Vance’s', 'mother-in-law']],
    ['one letter is not a word; digits split', 'a I R2D2 x', []],
    ['letters joined to digits are not words', 'the 13th, 2nd and 1990s of 4×4s', ['the', 'and', 'of']],
    ['the hyphenated piece away from the digits is', 'a 13th-century mid-1990s tower', ['century', 'mid', 'tower']],
    ['digits apart from the letters leave them words', 'Room 101 at 9 am', ['Room', 'at', 'am']],
  ];
  test.each(cases)('%s', (_, text, words) => expect(wordsOf(text).map((w) => w.word)).toEqual(words));

  test('the position is that of the first letter kept', () => {
    expect(wordsOf("say 'hello' 13th-century")).toEqual([
      { word: 'say', index: 0 },
      { word: 'hello', index: 5 },
      { word: 'century', index: 17 },
    ]);
  });

  test('lines of a verse and blocks never run together', () => {
    const text = spellText(stored({ type: 'verse', content: [{ type: 'text', text: 'roses' }, { type: 'hardBreak' }, { type: 'text', text: 'red' }] }, para('next')));
    expect(wordsOf(text).map((w) => w.word)).toEqual(['roses', 'red', 'next']);
    expect(spellText('plain legacy text')).toBe('plain legacy text');
    expect(spellText('{not json')).toBe('{not json');
  });
});

describe('verdicts', () => {
  const allowed = allowedWords(['Eleanor Vance', 'Nell', 'zorblat']);
  const cases: [string, boolean][] = [
    ['colour', true],
    ['color', false],
    ['Vance', true],
    ['VANCE', true],
    ["Vance's", true],
    ['Vance’s', true],
    ['mother-in-law', true],
    ['zorblat-like', true],
    ['21st', true],
    ['teh', false],
    ['don’t', true],
  ];
  test.each(cases)('%s is acceptable: %s', (word, ok) => expect(acceptable(word, allowed, check)).toBe(ok));
});

describe('checking documents', () => {
  test('a misspelling in two scenes is one flagged word with every occurrence in reading order', () => {
    const docs = [
      { id: 's1', kind: 'scene' as const, content: stored(para('Teh cat and teh dog.'), para('teh end')) },
      { id: 's2', kind: 'scene' as const, content: stored(para('Eleanor saw teh light.')) },
    ];
    const { flagged, checked } = checkDocuments(docs, allowedWords(['Eleanor Vance']), check);
    expect(flagged.map((f) => [f.word, f.count])).toEqual([['Teh', 4]]);
    expect(flagged[0].occurrences.map((o) => [o.docId, o.index])).toEqual([
      ['s1', 0],
      ['s1', 12],
      ['s1', 21],
      ['s2', 12],
    ]);
    expect(checked).toBe(11);
  });
});

describe('suggestions', () => {
  const cases: [string, string][] = [
    ['helloWorld', 'hello World'],
    ['thankyou', 'thank you'],
  ];
  test.each(cases)('%s first suggests %s', (word, first) => expect(suggestionsFor(word, check, suggest)[0]).toBe(first));

  test('at most six, and none when the checker fails', () => {
    expect(suggestionsFor('recieve', check, suggest).length).toBeLessThanOrEqual(6);
    expect(suggestionsFor('recieve', check, suggest)).toContain('receive');
    expect(
      suggestionsFor('x', check, () => {
        throw new Error('broken');
      }),
    ).toEqual([]);
  });

  test('a word longer than any the dictionary could offer gets none, without a search', () => {
    const searched: string[] = [];
    const spy = (w: string) => (searched.push(w), suggest(w));
    expect(suggestionsFor('responsibilitiy', check, spy)).toContain('responsibility');
    expect(suggestionsFor('qwrtz'.repeat(400), (w) => (searched.push(w), check(w)), spy)).toEqual([]);
    expect(searched).toEqual(['responsibilitiy']);
  });

  test('a replacement keeps the capitals of what it replaces', () => {
    expect([matchCase('teh', 'the'), matchCase('Teh', 'the'), matchCase('TEH', 'the'), matchCase('teh', 'The'), matchCase('iphone', 'iPhone')]).toEqual([
      'the',
      'The',
      'THE',
      'the',
      'iPhone',
    ]);
  });
});

describe('scopes', () => {
  const scene = (id: string, order: number) => ({ id, order, content: id }) as never;
  const tree = {
    parts: [
      { id: 'p', order: 0, chapters: [{ id: 'c2', order: 1, scenes: [scene('s3', 0)] }, { id: 'c1', order: 0, scenes: [scene('s2', 1), scene('s1', 0)] }] },
    ],
  } as unknown as ManuscriptTree;
  const matter = [
    { id: 'back', position: 'back', order: 0, included: true, content: '' },
    { id: 'front-out', position: 'front', order: 0, included: false, content: '' },
    { id: 'front', position: 'front', order: 1, included: true, content: '' },
  ] as MatterRow[];
  const ids = (scope: 'book' | 'chapter' | 'scene', selected: string | null) => scopeDocuments(scope, tree, matter, selected).map((d) => d.id);
  test('the whole book reads scenes in order, then included front and back matter', () => {
    expect(ids('book', null)).toEqual(['s1', 's2', 's3', 'front', 'back']);
  });
  test('a chapter or a scene never includes matter, and needs a selected scene', () => {
    expect(ids('chapter', 's2')).toEqual(['s1', 's2']);
    expect(ids('scene', 's3')).toEqual(['s3']);
    expect(ids('chapter', null)).toEqual([]);
  });
});
