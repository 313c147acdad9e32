// @vitest-environment jsdom
import { afterEach, describe, expect, test } from 'vitest';
import { Editor } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import Heading from '@tiptap/extension-heading';
import Blockquote from '@tiptap/extension-blockquote';
import HorizontalRule from '@tiptap/extension-horizontal-rule';
import { TextSelection } from '@tiptap/pm/state';
import { BundleImage } from './bundleImage';
import { type } from './testing';

let editor: Editor | undefined;
afterEach(() => editor?.destroy());

const p = (text?: string) => ({ type: 'paragraph', ...(text ? { content: [{ type: 'text', text }] } : {}) });
const h = (text: string) => ({ type: 'heading', attrs: { level: 2 }, content: [{ type: 'text', text }] });
const quote = (text: string) => ({ type: 'blockquote', content: [p(text)] });
const rule = { type: 'horizontalRule' };

/** The document as short labels: a text block's text, [pic], [rule] or a quote's. */
function outline(ed: Editor): string[] {
  const out: string[] = [];
  ed.state.doc.forEach((node) => {
    if (node.type.name === 'bundleImage') out.push(`[pic ${node.attrs.name}]`);
    else if (node.type.name === 'horizontalRule') out.push('[rule]');
    else if (node.type.name === 'blockquote') out.push(`> ${node.textContent}`);
    else out.push(node.textContent);
  });
  return out;
}

describe('inserting a picture', () => {
  // The document, where the caret is (a text to find, and the offset in it; -1 the document's end),
  // and the document after inserting a picture and typing "Next".
  const cases: [string, object[], [string, number], string[]][] = [
    ['into an empty document', [p()], ['', 0], ['[pic a.png]', 'Next']],
    ['at the end of the last paragraph', [p('The orchard')], ['The orchard', 11], ['The orchard', '[pic a.png]', 'Next']],
    ['in the middle of a paragraph', [p('The orchard')], ['The orchard', 4], ['The ', '[pic a.png]', 'Nextorchard']],
    ['at the start of a paragraph', [p('The orchard')], ['The orchard', 0], ['[pic a.png]', 'NextThe orchard']],
    ['before a heading', [p('End'), h('Two')], ['End', 3], ['End', '[pic a.png]', 'NextTwo']],
    ['before a quote', [p('End'), quote('Said')], ['End', 3], ['End', '[pic a.png]', 'Next', '> Said']],
    ['before a rule', [p('End'), rule, p('More')], ['End', 3], ['End', '[pic a.png]', 'Next', '[rule]', 'More']],
    ['before another picture', [p('End'), { type: 'bundleImage', attrs: { name: 'b.png' } }, p()], ['End', 3], ['End', '[pic a.png]', 'Next', '[pic b.png]', '']],
  ];
  test.each(cases)('%s: the caret goes to the text after the picture, and typing keeps the picture', (_name, content, [find, offset], expected) => {
    editor = new Editor({ extensions: [Document, Paragraph, Text, Heading, Blockquote, HorizontalRule, BundleImage], content: { type: 'doc', content } });
    let at = -1;
    editor.state.doc.descendants((node, pos) => {
      if (at < 0 && node.isTextblock && node.textContent === find) at = pos + 1 + offset;
      return at < 0;
    });
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
    expect(editor.commands.insertBundleImage({ name: 'a.png' })).toBe(true);
    expect(editor.state.selection.empty).toBe(true);
    type(editor, 'Next');
    expect(outline(editor)).toEqual(expected);
  });

  test('over a selected range the picture replaces the range, and the caret still follows it', () => {
    editor = new Editor({ extensions: [Document, Paragraph, Text, BundleImage], content: { type: 'doc', content: [p('The old orchard')] } });
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 5, 8)));
    editor.commands.insertBundleImage({ name: 'a.png' });
    type(editor, 'Next');
    expect(outline(editor)).toEqual(['The ', '[pic a.png]', 'Next orchard']);
  });
});
