// The at-sign popup: typing @ at the start of a text or after a space offers the entries whose name or
// alias holds what follows; picking one puts its label in the text as a mention.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, TextSelection, type EditorState } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import type { MentionCandidate } from '../../bible/mentions';

export type { MentionCandidate };

export interface MentionSuggestionOptions {
  /**
   * The rows for the text typed after the at sign.
   * @default () => []
   */
  items: (query: string) => MentionCandidate[];
}

export const mentionSuggestionKey = new PluginKey<SuggestionState>('mentionSuggestion');

interface Trigger {
  /** Position of the at sign. */
  from: number;
  /** The caret. */
  to: number;
  query: string;
}
interface SuggestionState {
  /** The at sign whose popup Escape closed; it stays closed while that at sign is being typed after. */
  dismissed: number | null;
}

/** The at sign and query the caret stands after, or null. */
export function findTrigger(state: EditorState): Trigger | null {
  const { selection } = state;
  if (!selection.empty) return null;
  const $pos = selection.$from;
  if (!$pos.parent.isTextblock) return null;
  const offset = $pos.parentOffset;
  const before = $pos.parent.textBetween(Math.max(0, offset - 200), offset, undefined, '\ufffc');
  // Asked after every keystroke: most text has no at sign to look back for.
  if (!before.includes('@')) return null;
  const m = /(^|\s)@(\S*)$/u.exec(before);
  if (!m) return null;
  if (m.index === 0 && m[1] === '' && offset > before.length) return null;
  const query = m[2];
  return { from: $pos.pos - query.length - 1, to: $pos.pos, query };
}

class Popup {
  el: HTMLDivElement;
  rows: MentionCandidate[] = [];
  highlighted = 0;
  trigger: Trigger | null = null;

  constructor(
    private view: EditorView,
    private options: MentionSuggestionOptions,
  ) {
    this.el = document.createElement('div');
    this.el.className = 'mention-popup';
    this.el.setAttribute('role', 'listbox');
    this.el.setAttribute('aria-label', 'Mention');
    this.el.hidden = true;
    this.el.addEventListener('mousedown', (e) => {
      const row = (e.target as HTMLElement).closest<HTMLElement>('[data-index]');
      e.preventDefault();
      if (row) this.pick(Number(row.dataset.index));
    });
    this.el.addEventListener('mousemove', (e) => {
      const row = (e.target as HTMLElement).closest<HTMLElement>('[data-index]');
      if (row && Number(row.dataset.index) !== this.highlighted) {
        this.highlighted = Number(row.dataset.index);
        this.render();
      }
    });
  }

  private container(): HTMLElement | null {
    const parent = this.view.dom.parentElement;
    if (parent && this.el.parentElement !== parent) {
      if (getComputedStyle(parent).position === 'static') parent.style.position = 'relative';
      parent.appendChild(this.el);
    }
    return parent;
  }

  update(view: EditorView) {
    this.view = view;
    const trigger = view.editable ? findTrigger(view.state) : null;
    const dismissed = mentionSuggestionKey.getState(view.state)?.dismissed ?? null;
    if (!trigger || trigger.from === dismissed) {
      this.close();
      return;
    }
    const wasQuery = this.trigger?.from === trigger.from ? this.trigger.query : null;
    this.trigger = trigger;
    if (wasQuery !== trigger.query) {
      this.rows = this.options.items(trigger.query);
      this.highlighted = 0;
    }
    const container = this.container();
    if (!container) return;
    this.render();
    this.el.hidden = false;
    this.place(container, trigger.from);
  }

  /** Under the at sign, 6 pixels below the line; where there is no layout the popup stays where it was. */
  private place(container: HTMLElement, pos: number) {
    let at: { left: number; bottom: number };
    try {
      at = this.view.coordsAtPos(pos);
    } catch {
      return;
    }
    const box = container.getBoundingClientRect();
    this.el.style.left = `${at.left - box.left + container.scrollLeft}px`;
    this.el.style.top = `${at.bottom - box.top + container.scrollTop + 6}px`;
  }

  get open() {
    return this.trigger !== null && !this.el.hidden;
  }

  render() {
    this.el.replaceChildren();
    if (this.rows.length === 0) {
      const empty = document.createElement('div');
      empty.className = 'mention-popup-empty';
      empty.textContent = 'No matches';
      this.el.appendChild(empty);
      return;
    }
    this.rows.forEach((row, i) => {
      const item = document.createElement('div');
      item.className = `mention-popup-row${i === this.highlighted ? ' highlighted' : ''}`;
      item.setAttribute('role', 'option');
      item.setAttribute('aria-selected', String(i === this.highlighted));
      item.dataset.index = String(i);
      const label = document.createElement('span');
      label.className = 'entity-tint mention-popup-label';
      label.dataset.entityType = row.entityType;
      label.textContent = row.label;
      const detail = document.createElement('span');
      detail.className = 'mention-popup-detail';
      detail.textContent = row.detail;
      item.append(label, detail);
      this.el.appendChild(item);
    });
  }

  move(step: number) {
    const n = this.rows.length;
    if (n === 0) return;
    this.highlighted = (this.highlighted + step + n) % n;
    this.render();
  }

  pick(index: number) {
    const row = this.rows[index];
    const trigger = this.trigger;
    if (!row || !trigger) return;
    const { state } = this.view;
    const mention = state.schema.marks.mention;
    const nodes = [state.schema.text(row.label, mention ? [mention.create({ entityId: row.entityId, entityType: row.entityType })] : []), state.schema.text(' ')];
    const tr = state.tr.replaceWith(trigger.from, trigger.to, nodes).setStoredMarks(null);
    tr.setSelection(TextSelection.create(tr.doc, trigger.from + row.label.length + 1));
    this.view.dispatch(tr.scrollIntoView());
    this.view.focus();
  }

  dismiss() {
    if (!this.trigger) return;
    this.view.dispatch(this.view.state.tr.setMeta(mentionSuggestionKey, { dismissed: this.trigger.from }));
  }

  close() {
    this.trigger = null;
    this.el.hidden = true;
  }

  destroy() {
    this.el.remove();
  }
}

export const MentionSuggestion = Extension.create<MentionSuggestionOptions>({
  name: 'mentionSuggestion',
  priority: 1000,

  addOptions() {
    return { items: () => [] };
  },

  addProseMirrorPlugins() {
    const { options } = this;
    let popup: Popup | null = null;
    return [
      new Plugin<SuggestionState>({
        key: mentionSuggestionKey,
        state: {
          init: () => ({ dismissed: null }),
          apply(tr, value) {
            const meta = tr.getMeta(mentionSuggestionKey) as SuggestionState | undefined;
            if (meta) return meta;
            if (value.dismissed === null || !tr.docChanged) return value;
            const mapped = tr.mapping.mapResult(value.dismissed);
            return { dismissed: mapped.deleted ? null : mapped.pos };
          },
        },
        view(view) {
          popup = new Popup(view, options);
          return {
            update: (v) => popup?.update(v),
            destroy: () => {
              popup?.destroy();
              popup = null;
            },
          };
        },
        props: {
          handleKeyDown(_view, event) {
            if (!popup?.open) return false;
            switch (event.key) {
              case 'ArrowDown':
                popup.move(1);
                return true;
              case 'ArrowUp':
                popup.move(-1);
                return true;
              case 'Enter':
              case 'Tab':
                if (popup.rows.length === 0) return false;
                popup.pick(popup.highlighted);
                return true;
              case 'Escape':
                popup.dismiss();
                return true;
              default:
                return false;
            }
          },
          handleDOMEvents: {
            blur: () => {
              popup?.close();
              return false;
            },
          },
        },
      }),
    ];
  },
});
