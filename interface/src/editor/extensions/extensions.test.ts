// @vitest-environment jsdom
import { afterEach, describe, expect, test, vi } from 'vitest';
import { Editor, type AnyExtension } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import HardBreak from '@tiptap/extension-hard-break';
import { TextSelection } from '@tiptap/pm/state';
import BaseLink from '@tiptap/extension-link';
import { Align } from './align';
import { Link } from './link';
import { Typography } from './typography';
import { Verse } from './verse';
import { flattenPastedTables } from './pastedTables';
import { WellFormedText } from './wellFormedText';
import { type } from './testing';

let editor: Editor | undefined;
afterEach(() => editor?.destroy());

/** A minimal schema: document, paragraph, text, hard break and the extensions under test. */
function make(extensions: AnyExtension[], content: unknown = { type: 'doc', content: [{ type: 'paragraph' }] }): Editor {
  editor = new Editor({ extensions: [Document, Paragraph, Text, HardBreak, ...extensions], content: content as object });
  editor.commands.focus('end');
  return editor;
}

const pressEnter = (ed: Editor) =>
  ed.view.someProp('handleKeyDown', (f) => f(ed.view, new KeyboardEvent('keydown', { key: 'Enter' })));

describe('typographic substitution', () => {
  const cases: [string, string][] = [
    ['A--b', 'A\u2014b'],
    ['Wait...', 'Wait\u2026'],
    ['"Go," she said', '\u201CGo,\u201D she said'],
    ["it's", 'it\u2019s'],
    ["'tis 'so'", '\u2019tis \u2018so\u2019'],
    ["rock 'n' roll", 'rock \u2019n\u2019 roll'],
    ["'Twas the '90s", '\u2019Twas the \u201990s'],
    ['("x")', '(\u201Cx\u201D)'],
    ['["x"]', '[\u201Cx\u201D]'],
    ['{"x"}', '{\u201Cx\u201D}'],
    ['A--"x"', 'A\u2014\u201Cx\u201D'],
    ['well\u2013"x"', 'well\u2013\u201Cx\u201D'],
    ['co-"op"', 'co-\u201Cop\u201D'],
    ['"\'x', '\u201C\u2018x'],
    ["Yes.' 'No", 'Yes.\u2019 \u2018No'],
    ['(c) (tm) (r) -> <- 1/2 << >> +/- != 2x3 ^2', '(c) (tm) (r) -> <- 1/2 << >> +/- != 2x3 ^2'],
  ];
  test.each(cases)('%s', (typed, shown) => {
    const ed = make([Typography]);
    type(ed, typed);
    expect(ed.state.doc.textContent).toBe(shown);
  });

  test('a quotation mark at the head of a new line opens', () => {
    const ed = make([Typography]);
    type(ed, 'The note read:');
    ed.commands.setHardBreak();
    type(ed, '"Come home," it said.');
    ed.commands.setHardBreak();
    type(ed, "'Tis late.");
    expect(ed.getJSON().content?.[0]?.content?.map((n) => ('text' in n ? n.text : '|'))).toEqual([
      'The note read:',
      '|',
      '\u201CCome home,\u201D it said.',
      '|',
      '\u2019Tis late.',
    ]);
  });
});

describe('verse', () => {
  test('Enter adds a line; Enter twice at the end leaves the verse for a new paragraph', () => {
    const ed = make([Verse]);
    ed.commands.toggleVerse();
    type(ed, 'Roses');
    pressEnter(ed);
    type(ed, 'red');
    pressEnter(ed);
    pressEnter(ed);
    type(ed, 'Prose');
    expect(ed.getJSON()).toEqual({
      type: 'doc',
      content: [
        { type: 'verse', content: [{ type: 'text', text: 'Roses' }, { type: 'hardBreak' }, { type: 'text', text: 'red' }] },
        { type: 'paragraph', content: [{ type: 'text', text: 'Prose' }] },
      ],
    });
  });

  test('Enter in the middle of a verse that ends with a break adds a line', () => {
    const ed = make([Verse], { type: 'doc', content: [{ type: 'verse', content: [{ type: 'text', text: 'ab' }, { type: 'hardBreak' }] }] });
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, 2)));
    pressEnter(ed);
    expect(ed.getJSON().content?.[0].content?.map((n) => n.type)).toEqual(['text', 'hardBreak', 'text', 'hardBreak']);
  });

  test('lines chosen across paragraphs become one stanza, as typed lines do', () => {
    const para = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
    const ed = make([Verse], { type: 'doc', content: [para('before'), para('Roses'), para('red'), para('after')] });
    // From inside "Roses" to inside "red".
    ed.view.dispatch(ed.state.tr.setSelection(TextSelection.create(ed.state.doc, 10, 17)));
    ed.commands.toggleVerse();
    expect(ed.getJSON().content).toEqual([
      para('before'),
      { type: 'verse', content: [{ type: 'text', text: 'Roses' }, { type: 'hardBreak' }, { type: 'text', text: 'red' }] },
      para('after'),
    ]);
  });

  test('toggleVerse turns a verse back into a paragraph', () => {
    const ed = make([Verse], { type: 'doc', content: [{ type: 'verse', content: [{ type: 'text', text: 'x' }] }] });
    ed.commands.toggleVerse();
    expect(ed.getJSON().content?.[0].type).toBe('paragraph');
  });
});

describe('alignment', () => {
  test('toggleAlign sets the value, and clears it when the paragraphs already have it', () => {
    const ed = make([Align], {
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'one' }] },
        { type: 'paragraph', attrs: { align: 'center' }, content: [{ type: 'text', text: 'two' }] },
      ],
    });
    ed.commands.selectAll();
    const aligns = () => ed.getJSON().content?.map((n) => n.attrs?.align);
    ed.commands.toggleAlign('center');
    expect(aligns()).toEqual(['center', 'center']);
    ed.commands.toggleAlign('center');
    expect(aligns()).toEqual([null, null]);
    ed.commands.toggleAlign('right');
    expect(aligns()).toEqual(['right', 'right']);
  });

  test('pasted HTML keeps only the alignments the schema knows', () => {
    const ed = make([Align]);
    ed.commands.setContent('<p style="text-align:center">c</p><p style="text-align:justify">j</p>');
    expect(ed.getJSON().content?.map((n) => n.attrs?.align)).toEqual(['center', null]);
  });
});

describe('pasted tables', () => {
  const cases: [string, string, string[]][] = [
    ['cells of a row', '<table><tr><td>cell A</td><td>cell B</td></tr><tr><th>x</th><td>y</td></tr></table>', ['cell A | cell B', 'x | y']],
    ['paragraphs inside a cell', '<table><tr><td><p>one</p><p>two</p></td><td>three</td></tr></table>', ['one two | three']],
    ['a table inside a cell', '<table><tr><td><table><tr><td>a</td><td>b</td></tr></table></td><td>c</td></tr></table>', ['a | b | c']],
    ['text around a table', '<p>before</p><table><tr><td>a</td></tr></table><p>after</p>', ['before', 'a', 'after']],
  ];
  test.each(cases)('%s', (_, html, rows) => {
    const ed = make([]);
    ed.commands.setContent(flattenPastedTables(html));
    expect(ed.getJSON().content?.map((p) => p.content?.map((n) => (n as { text?: string }).text ?? '').join('') ?? '')).toEqual(rows);
  });

  test('markup without a table passes through untouched', () => {
    expect(flattenPastedTables('<p>a <b>b</b></p>')).toBe('<p>a <b>b</b></p>');
  });
});

describe('well-formed text', () => {
  test('a lone surrogate pasted or typed becomes U+FFFD; a whole pair stays', () => {
    const ed = make([WellFormedText]);
    // The page's clipboard event, which the test's document lacks.
    vi.stubGlobal('ClipboardEvent', class extends Event {});
    ed.view.pasteHTML('<p>a&#xD800;b \u{1F600}</p>');
    type(ed, '\udc00');
    expect(ed.getText()).toBe('a\ufffdb \u{1F600}\ufffd');
  });
});

describe('automatic linking of web addresses', () => {
  // Typed as the keyboard does: '\b' deletes the character before the caret, '\n' is Enter.
  const typeKeys = (ed: Editor, keys: string) => {
    for (const key of keys) {
      if (key === '\n') pressEnter(ed);
      else if (key === '\b') ed.view.dispatch(ed.state.tr.delete(ed.state.selection.from - 1, ed.state.selection.from));
      else type(ed, key);
    }
  };
  const cases = [
    'see example.com and more',
    'example.com\nnext',
    'example.co\bom, then',
    'example.com\b\bcom ',
    'a https://example.org/x?y=1 b',
    '(example.com) [example.org] ',
    'example.comx nope ',
    'end example.com',
  ];
  // Skipping the keystrokes that cannot link must link and unlink exactly as the framework does.
  test.each(cases)('%j links as the framework links', (keys) => {
    const ours = make([Link.configure({ autolink: true })]);
    typeKeys(ours, keys);
    const got = ours.getJSON();
    const theirs = make([BaseLink.configure({ autolink: true })]);
    typeKeys(theirs, keys);
    expect(got).toEqual(theirs.getJSON());
    ours.destroy();
  });

  test('a typed address is linked once the word ends', () => {
    const ed = make([Link.configure({ autolink: true })]);
    typeKeys(ed, 'see example.com');
    expect(ed.state.doc.rangeHasMark(5, 16, ed.schema.marks.link)).toBe(false);
    typeKeys(ed, ' ');
    expect(ed.getJSON().content?.[0].content?.[1]).toMatchObject({ text: 'example.com', marks: [{ type: 'link', attrs: { href: 'http://example.com' } }] });
  });
});
