// The editor has no tables: a pasted table becomes one paragraph per row, its cells kept apart by a visible
// separator rather than run together into one word.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';

export interface PastedTablesOptions {
  /**
   * What stands between two cells of a row.
   * @default ' | '
   */
  separator: string;
}

const blockTags = new Set(['P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'BLOCKQUOTE', 'PRE']);

/** A cell's content as inline markup: block children become runs joined by a space. */
function cellInline(cell: Element, doc: Document): Node[] {
  const out: Node[] = [];
  const pushSpace = () => out.length > 0 && out.push(doc.createTextNode(' '));
  for (const child of [...cell.childNodes]) {
    if (child instanceof Element && blockTags.has(child.tagName)) {
      pushSpace();
      out.push(...[...child.childNodes].map((n) => n.cloneNode(true)));
    } else out.push(child.cloneNode(true));
  }
  return out;
}

/** Rewrites every table of the pasted markup as paragraphs; the markup is parsed inert and never shown. */
export function flattenPastedTables(html: string, separator = ' | '): string {
  if (!/<table/i.test(html)) return html;
  const doc = new DOMParser().parseFromString(html, 'text/html');
  // Innermost tables first, so a table in a cell has become text by the time its cell is read.
  for (const table of [...doc.querySelectorAll('table')].reverse()) {
    const rows = [...table.querySelectorAll('tr')].filter((tr) => tr.closest('table') === table);
    const paragraphs = rows.map((tr) => {
      const p = doc.createElement('p');
      [...tr.children]
        .filter((c) => c.tagName === 'TD' || c.tagName === 'TH')
        .forEach((cell, i) => {
          if (i > 0) p.append(doc.createTextNode(separator));
          p.append(...cellInline(cell, doc));
        });
      return p;
    });
    table.replaceWith(...paragraphs);
  }
  return doc.body.innerHTML;
}

export const PastedTables = Extension.create<PastedTablesOptions>({
  name: 'pastedTables',

  addOptions() {
    return { separator: ' | ' };
  },

  addProseMirrorPlugins() {
    const separator = this.options.separator;
    return [
      new Plugin({
        key: new PluginKey('pastedTables'),
        props: { transformPastedHTML: (html) => flattenPastedTables(html, separator) },
      }),
    ];
  },
});
