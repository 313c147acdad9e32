// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import Italic from '@tiptap/extension-italic';
import { SearchHighlight, searchHighlightKey, type HighlightRequest } from './highlight';
import { plainTextView, searchPattern } from './pattern';
import { replaceNthInDocument } from './replace';

let editor: Editor | undefined;
afterEach(() => editor?.destroy());

const content = {
  type: 'doc',
  content: [
    { type: 'paragraph', content: [{ type: 'text', text: 'A lamp, ' }, { type: 'text', text: 'lamp', marks: [{ type: 'italic' }] }, { type: 'text', text: ' and lamplight.' }] },
    { type: 'paragraph', content: [{ type: 'text', text: 'Lamp.' }] },
  ],
};

function highlight(ed: Editor, request: HighlightRequest) {
  ed.view.dispatch(ed.state.tr.setMeta(searchHighlightKey, request).setMeta('addToHistory', false));
  return [...ed.view.dom.querySelectorAll('.search-hit')].map((el) => `${el.textContent}${el.classList.contains('is-active') ? '*' : ''}`);
}

describe('search highlight', () => {
  it('marks every occurrence node by node, the active one apart, in the order replacing counts them', () => {
    editor = new Editor({ extensions: [Document, Paragraph, Text, Italic, SearchHighlight], content });
    const pattern = searchPattern('lamp', false, true)!;
    expect(highlight(editor, { pattern, active: 2 })).toEqual(['lamp', 'lamp', 'Lamp*']);
    // The third occurrence is the one replaceNthInDocument(…, 2) replaces.
    const replaced = replaceNthInDocument(editor.getJSON(), pattern, 'X', 2).doc;
    expect(plainTextView(JSON.stringify(replaced)).text).toBe('A lamp, lamp and lamplight.\nX.\n');
    // Typing keeps the hits up to date; no pattern clears them.
    editor.commands.insertContentAt(1, 'lamp ');
    expect(editor.view.dom.querySelectorAll('.search-hit')).toHaveLength(4);
    expect(highlight(editor, { pattern: null, active: null })).toEqual([]);
  });
});
