// @vitest-environment jsdom
import { afterEach, describe, expect, test } from 'vitest';
import { Editor } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import Bold from '@tiptap/extension-bold';
import type { DocNode, EntityRow } from '../../db/types';
import { findEntries } from '../../bible/entries';
import { mentionTerms } from '../../bible/mentions';
import { AutoMention } from './autoMention';
import { Mention } from './mention';
import { MentionSuggestion } from './mentionSuggestion';
import { Typography } from './typography';
import { type } from './testing';

let editor: Editor | undefined;
afterEach(() => {
  editor?.destroy();
  document.body.replaceChildren();
});

const person = (id: string, name: string, aliases: string[] = []) => ({ id, type: 'character', name, aliases, role: '' }) as unknown as EntityRow;
const people = [person('ann', 'Ann', ['Annie']), person('rob', 'Rob'), person('robert', 'Robert'), person('kay', 'Kay')];

function make(linking = true): Editor {
  const host = document.createElement('div');
  document.body.appendChild(host);
  editor = new Editor({
    element: host,
    extensions: [
      Document,
      Paragraph,
      Text,
      Bold,
      Typography,
      Mention,
      AutoMention.configure({ terms: () => mentionTerms(people), enabled: () => linking }),
      MentionSuggestion.configure({
        items: (q) => findEntries(people, q).map(({ entry, label }) => ({ entityId: entry.id, entityType: entry.type, label, detail: label === entry.name ? 'Character' : entry.name })),
      }),
    ],
    content: { type: 'doc', content: [{ type: 'paragraph' }] },
  });
  editor.commands.focus('end');
  return editor;
}

const press = (ed: Editor, key: string) => ed.view.someProp('handleKeyDown', (f) => f(ed.view, new KeyboardEvent('keydown', { key })));

/** The paragraph's runs as [text, linked entity id or ''] pairs. */
const runs = (ed: Editor) =>
  ((ed.getJSON() as DocNode).content?.[0].content ?? []).map((n) => [n.text, (n.marks?.find((m) => m.type === 'mention')?.attrs?.entityId as string) ?? '']);

describe('automatic linking', () => {
  test.each([
    ['Robert met Rob.', [['Robert', 'robert'], [' met ', ''], ['Rob', 'rob'], ['.', '']]],
    ['McKay, Kay.', [['McKay, ', ''], ['Kay', 'kay'], ['.', '']]],
    ["Ann's hat", [['Ann', 'ann'], ['\u2019s hat', '']]],
    ['Annie ran', [['Annie', 'ann'], [' ran', '']]],
  ])('typing %j links whole names, longest first, and what follows is plain', (text, expected) => {
    const ed = make();
    type(ed, text);
    expect(runs(ed)).toEqual(expected);
  });

  test('links nothing while switched off', () => {
    const ed = make(false);
    type(ed, 'Rob ran.');
    expect(runs(ed)).toEqual([['Rob ran.', '']]);
  });
});

describe('the at-sign popup', () => {
  const popup = () => document.querySelector<HTMLElement>('.mention-popup');

  test('offers an alias with its entry, and picking inserts the label as a mention and a space', () => {
    const ed = make(false);
    type(ed, 'Hi @nni');
    const rows = [...popup()!.querySelectorAll('.mention-popup-row')].map((r) => r.textContent);
    expect([popup()!.hidden, rows]).toEqual([false, ['AnnieAnn']]);
    expect(press(ed, 'Enter')).toBe(true);
    expect(runs(ed)).toEqual([['Hi ', ''], ['Annie', 'ann'], [' ', '']]);
    expect(popup()!.hidden).toBe(true);
  });

  test('opens only at the start or after a space, moves round, says when nothing matches, and closes on Escape', () => {
    const ed = make(false);
    type(ed, 'a@');
    expect(popup()?.hidden ?? true).toBe(true);
    type(ed, ' @');
    expect(popup()!.querySelectorAll('.mention-popup-row')).toHaveLength(4);
    press(ed, 'ArrowUp');
    expect(popup()!.querySelector('.highlighted')!.textContent).toContain('Kay');
    press(ed, 'ArrowDown');
    expect(popup()!.querySelector('.highlighted')!.textContent).toContain('Ann');
    type(ed, 'zz');
    expect(popup()!.textContent).toBe('No matches');
    // With no rows Enter is the editor's own: a new paragraph.
    press(ed, 'Enter');
    expect(ed.getJSON().content).toHaveLength(2);
    type(ed, '@r');
    expect(popup()!.hidden).toBe(false);
    press(ed, 'Escape');
    expect(popup()!.hidden).toBe(true);
    type(ed, 'y');
    expect(popup()!.hidden).toBe(true);
  });
});
