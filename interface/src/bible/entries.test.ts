import { describe, expect, it } from 'vitest';
import type { DocNode, EntityRow, EntityType } from '../db/types';
import { existingRelationship, findEntries, galleryImages, portraitName, relationshipRows, uniqueEntityName } from './entries';
import { linkMentions, matchTermBefore, mentionTerms, mentionTexts, rewriteDocument } from './mentions';
import { mentionsToChange, newAliasRow, renameChange, renameProblems, renameRows } from './rename';

function entry(id: string, name: string, extra: Partial<EntityRow> = {}): EntityRow {
  return {
    id,
    projectId: 'p',
    type: 'character' as EntityType,
    name,
    aliases: [],
    role: '',
    summary: '',
    fields: [],
    relationships: [],
    order: 0,
    createdAt: 0,
    updatedAt: 0,
    ...extra,
  };
}

const para = (...content: DocNode[]): DocNode => ({ type: 'doc', content: [{ type: 'paragraph', content }] });
const text = (t: string, mentionOf?: string): DocNode =>
  mentionOf ? { type: 'text', text: t, marks: [{ type: 'mention', attrs: { entityId: mentionOf, entityType: 'character' } }] } : { type: 'text', text: t };
/** The runs of the first paragraph as [text, linked entity id or ''] pairs. */
const runs = (doc: DocNode) =>
  (doc.content?.[0].content ?? []).map((n) => [n.text, (n.marks?.find((m) => m.type === 'mention')?.attrs?.entityId as string) ?? '']);

describe('new entry names', () => {
  it.each([
    [[], 'character', 'New character'],
    [['New character'], 'character', 'New character 2'],
    [['  new CHARACTER ', 'New character 2'], 'character', 'New character 3'],
    [['new character'], 'lore', 'New lore'],
    [['New character 2'], 'character', 'New character'],
  ] as [string[], EntityType, string][])('with %j a new %s is %s', (names, type, expected) => {
    expect(uniqueEntityName(names, type)).toBe(expected);
  });

  it('counts names of every type, so three characters beside a location named new character are 2, 3 and 4', () => {
    const names = ['new character'];
    for (let i = 0; i < 3; i++) names.push(uniqueEntityName(names, 'character'));
    expect(names.slice(1)).toEqual(['New character 2', 'New character 3', 'New character 4']);
  });
});

describe('finding entries', () => {
  it('matches names, else the first matching alias, at most eight', () => {
    const list = [entry('a', 'Ann', { aliases: ['Annie'] }), entry('b', 'Hale', { aliases: ['Smith', 'the captain'] })];
    expect(findEntries(list, ' CAP ').map((m) => [m.entry.id, m.label])).toEqual([['b', 'the captain']]);
    expect(findEntries(list, 'nni').map((m) => m.label)).toEqual(['Annie']);
    expect(findEntries(list, '').map((m) => m.label)).toEqual(['Ann', 'Hale']);
    const many = Array.from({ length: 12 }, (_, i) => entry(`e${i}`, `Captain ${i}`));
    expect(findEntries(many, 'cap')).toHaveLength(8);
  });
});

describe('mention terms', () => {
  const terms = mentionTerms([
    entry('rob', 'Rob'),
    entry('robert', 'Robert'),
    entry('kay', 'Kay'),
    entry('obrien', "O'Brien", { aliases: [' x ', 'Zoë'] }),
    entry('elodie', 'Élodie'),
  ]);

  it('drops terms shorter than two characters and tries longer ones first', () => {
    expect(terms.map((t) => t.text)).toEqual(["O'Brien", 'Robert', 'Élodie', 'Rob', 'Kay', 'Zoë']);
  });

  it.each([
    ['Then Robert', 'robert'],
    ['Then Rob', 'rob'],
    ['McKay', null],
    ['(Kay', 'kay'],
    ["met O'Brien", 'obrien'],
    ['“Zoë', 'obrien'],
    ['Élodie', 'elodie'],
    ['Zoëy', null],
    ['', null],
  ])('the text %j ends with %s', (before, id) => {
    expect(matchTermBefore(before, terms)?.entityId ?? null).toBe(id);
  });

  it.each([
    ['Rob met Robert.', [['Rob met ', ''], ['Robert', 'robert'], ['.', '']]],
    ['Robert met Rob.', [['Robert', 'robert'], [' met ', ''], ['Rob', 'rob'], ['.', '']]],
    ['McKay saw Kay’s dog', [['McKay saw ', ''], ['Kay', 'kay'], ['’s dog', '']]],
    ["“O'Brien,” said Zoë", [['“', ''], ["O'Brien", 'obrien'], [',” said ', ''], ['Zoë', 'obrien']]],
    ['Élodie; Robbie and Zoëy', [['Élodie', 'elodie'], ['; Robbie and Zoëy', '']]],
  ])('a scan of %j links whole names only, never scanning again the text before a hit', (input, expected) => {
    expect(runs(linkMentions(para(text(input)), terms))).toEqual(expected);
  });

  it('leaves existing mentions and keeps the marks of the text it cuts', () => {
    const bold = [{ type: 'bold' }];
    const doc = para(text('Rob', 'other'), { type: 'text', text: ' and Rob', marks: bold });
    const linked = linkMentions(doc, terms).content![0].content!;
    expect(linked[0]).toEqual(text('Rob', 'other'));
    expect(linked[1]).toEqual({ type: 'text', text: ' and ', marks: bold });
    expect(linked[2].marks?.map((m) => m.type)).toEqual(['bold', 'mention']);
    expect(linkMentions(doc, [])).toBe(doc);
  });
});

describe('counting and rewriting mentions', () => {
  const doc = para(text('Ann', 'ann'), text(' and '), text('Anna', 'anna'), text(' and '), text('Ann', 'ann'), text(' or '), text('Smith', 'ann'));

  it('counts one use per mention of the entry only, so a name that starts another is not confused with it', () => {
    expect(mentionTexts(doc, 'ann')).toEqual(['Ann', 'Ann', 'Smith']);
    expect(mentionTexts(doc, 'anna')).toEqual(['Anna']);
  });

  it('renames exact texts and unlinks others, keeping the words', () => {
    const { doc: out, changed } = rewriteDocument(doc, 'ann', { renames: new Map([['Ann', 'Anne'], ['Anna', 'Hannah']]), unlink: new Set(['Smith']) });
    expect(changed).toBe(true);
    expect(runs(out)).toEqual([
      ['Anne', 'ann'],
      [' and ', ''],
      ['Anna', 'anna'],
      [' and ', ''],
      ['Anne', 'ann'],
      [' or ', ''],
      ['Smith', ''],
    ]);
    expect(out.content![0].content![6]).toEqual({ type: 'text', text: 'Smith' });
    expect(rewriteDocument(doc, 'ann', { renames: new Map([['Ann', 'Ann']]) }).changed).toBe(false);
    expect(runs(rewriteDocument(doc, 'ann', { unlinkAll: true }).doc).filter(([, id]) => id === 'ann')).toEqual([]);
  });

  it('rewrites names with apostrophes and accents', () => {
    const d = para(text("O'Brien", 'o'), text(' & '), text('Zoë', 'o'));
    const out = rewriteDocument(d, 'o', { renames: new Map([["O'Brien", 'O’Brien'], ['Zoë', 'Zoé']]) }).doc;
    expect(mentionTexts(out, 'o')).toEqual(['O’Brien', 'Zoé']);
  });
});

describe('pictures of an entry', () => {
  it('takes the first stored picture as portrait when none is set', () => {
    const e = { images: ['a.png', 'b.png'] };
    expect(portraitName(e)).toBe('a.png');
    expect(galleryImages(e)).toEqual([{ name: 'b.png', caption: '' }]);
    expect(galleryImages({ ...e, portraitImage: 'p.jpg' })).toHaveLength(2);
    expect(portraitName({})).toBeUndefined();
  });
});

describe('relationships', () => {
  it('shows a relationship on both sides, mirrored with its inverse, by the other name', () => {
    const anna = entry('anna', 'Anna', { relationships: [{ id: 'r1', targetId: 'bob', label: 'wife', inverseLabel: 'husband', note: '' }] });
    const bob = entry('bob', 'Bob');
    const cal = entry('cal', 'Cal', { relationships: [{ id: 'r2', targetId: 'bob', label: 'rival', inverseLabel: ' ', note: 'n' }, { id: 'r3', targetId: 'gone', label: 'x', inverseLabel: '', note: '' }] });
    const all = [anna, bob, cal];
    expect(relationshipRows(all, 'anna').map((r) => [r.otherName, r.label, r.mirrored])).toEqual([['Bob', 'wife', false]]);
    expect(relationshipRows(all, 'bob').map((r) => [r.otherName, r.label, r.mirrored])).toEqual([
      ['Anna', 'husband', true],
      ['Cal', 'rival', true],
    ]);
    expect(relationshipRows(all, 'cal').map((r) => r.otherName)).toEqual(['Bob', 'Missing']);
    expect(existingRelationship(all, 'bob', 'anna')).toEqual({ ownerId: 'anna', relationshipId: 'r1' });
    expect(existingRelationship(all, 'anna', 'cal')).toBeUndefined();
  });
});

describe('rename rows', () => {
  const smith = entry('s', 'Hale', { aliases: ['Smith', 'the captain'] });
  const others = [smith, entry('o', 'Ann', { aliases: ['Annie'] })];

  it('refuses a touched row that another entry uses, and a later row repeating an earlier one', () => {
    const rows = renameRows(smith, new Map([['Smith', 3]]));
    rows.push({ ...newAliasRow(1), value: 'annie' }, { ...newAliasRow(2), value: 'SMITH' });
    const problems = renameProblems(rows, others, 's');
    expect(problems.get('new-1')).toBe('Ann');
    expect(problems.get('new-2')).toBe('another row here');
    expect(problems.size).toBe(2);
  });

  it('counts and applies renames and removals; a cleared alias unlinks like a removed one', () => {
    const rows = renameRows(smith, new Map([['Smith', 3], ['the captain', 2], ['Hale', 5]]));
    rows[1] = { ...rows[1], value: ' Smyth ', touched: true };
    rows[2] = { ...rows[2], value: '', touched: true };
    rows.push({ ...newAliasRow(3), value: 'Cap' });
    expect(mentionsToChange(rows)).toBe(5);
    const change = renameChange(rows);
    expect(change).toEqual({ name: 'Hale', aliases: ['Smyth', 'Cap'], renames: new Map([['Smith', 'Smyth']]), removed: ['the captain'] });
  });
});
