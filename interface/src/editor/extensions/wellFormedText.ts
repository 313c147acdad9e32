// Text pasted, dropped or typed into the editor is made well formed: a lone surrogate (which a page's
// clipboard or an entity such as &#xD800; can carry) becomes U+FFFD before it reaches the document.
import { Extension } from '@tiptap/core';
import { Fragment, Slice, type Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { isWellFormed, wellFormed } from '../../text/wellFormed';

function wellFormedFragment(fragment: Fragment): Fragment {
  let changed = false;
  const nodes: PMNode[] = [];
  fragment.forEach((node) => {
    let next = node;
    if (node.isText) {
      const text = wellFormed(node.text ?? '');
      if (text !== node.text) next = node.type.schema.text(text, node.marks);
    } else if (node.content.size) {
      const content = wellFormedFragment(node.content);
      if (content !== node.content) next = node.copy(content);
    }
    changed ||= next !== node;
    nodes.push(next);
  });
  return changed ? Fragment.fromArray(nodes) : fragment;
}

export const WellFormedText = Extension.create({
  name: 'wellFormedText',

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('wellFormedText'),
        props: {
          transformPasted: (slice) => {
            const content = wellFormedFragment(slice.content);
            return content === slice.content ? slice : new Slice(content, slice.openStart, slice.openEnd);
          },
          handleTextInput: (view, from, to, text) => {
            if (isWellFormed(text)) return false;
            view.dispatch(view.state.tr.insertText(wellFormed(text), from, to));
            return true;
          },
        },
      }),
    ];
  },
});
