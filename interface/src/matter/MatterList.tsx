// The front or back matter pages in the binder, with the menu of titles for a new page.
import { useCallback, useRef, useState } from 'react';
import { Eye, EyeOff, Plus, Trash2 } from 'lucide-react';
import { filterByTitle, getApp, useApp } from '../store';
import type { MatterPosition, MatterRow } from '../db/types';
import { leaveOnEnterOrEscape } from '../ui/debounced';
import { LiveInput, TYPING_PAUSE_MS } from '../ui/LiveField';
import { useConfirm } from '../ui/Modal';
import { focusWhenReady } from '../ui/focus';
import { useMenu } from '../ui/menu';
import { matterMenuTitles } from './kinds';
import './matter.css';

const labels: Record<MatterPosition, string> = { front: 'Front matter', back: 'Back matter' };

export function MatterList({ position, find }: { position: MatterPosition; find: string }) {
  const all = useApp((s) => s.matter);
  const selectedId = useApp((s) => s.selectedMatterId);
  const [menu, setMenu] = useState(false);
  const pages = all.filter((m) => m.position === position);
  const finding = find.trim() !== '';
  const shown = finding ? filterByTitle(pages, find) : pages;
  const { ask, dialog } = useConfirm();

  const menuBox = useRef<HTMLDivElement>(null);
  const menuButton = useRef<HTMLButtonElement>(null);
  const closeMenu = useCallback(() => setMenu(false), []);
  const onMenuKey = useMenu({ open: menu, menu: menuBox, anchor: menuButton, onClose: closeMenu });

  if (finding && shown.length === 0) return null;

  const remove = async (page: MatterRow) => {
    if (await ask('Delete this page?', `"${page.title}" and its text will be removed.`)) await getApp().removeMatter(page.id);
  };

  return (
    <section className="matter-list" data-position={position} aria-label={labels[position]}>
      <div className="matter-menu-box">
        {finding ? (
          <div className="matter-head">
            <span className="matter-label">{labels[position]}</span>
          </div>
        ) : pages.length ? (
          <div className="matter-head">
            <span className="matter-label">{labels[position]}</span>
            <button
              className="ui-icon-btn ui-icon-btn-sm"
              title={`New ${position} matter page`}
              aria-label={`New ${position} matter page`}
              aria-expanded={menu}
              aria-haspopup="menu"
              ref={menuButton}
              onClick={() => setMenu(!menu)}
            >
              <Plus size={14} aria-hidden />
            </button>
          </div>
        ) : (
          <button ref={menuButton} className="ui-btn ui-btn-block matter-add" aria-haspopup="menu" aria-expanded={menu} onClick={() => setMenu(!menu)}>
            <Plus size={13} aria-hidden /> {labels[position]}
          </button>
        )}
        {menu && (
          <div className="matter-menu" role="menu" aria-label={`New ${position} matter page`} ref={menuBox} onKeyDown={onMenuKey}>
            {matterMenuTitles[position].map((title) => (
              <button
                key={title}
                role="menuitem"
                className="matter-menu-item"
                onClick={() => {
                  setMenu(false);
                  // The keyboard goes to the new page's title, not to the page body the closed menu leaves.
                  void getApp()
                    .addMatter(position, title)
                    .then(() => focusWhenReady(() => document.querySelector<HTMLElement>(`[data-binder-id="${getApp().selectedMatterId}"] .matter-title`)));
                }}
              >
                {title}
              </button>
            ))}
          </div>
        )}
      </div>
      <ul className="matter-pages">
        {shown.map((page) => (
          <li
            key={page.id}
            className={`matter-row${page.id === selectedId ? ' selected' : ''}${page.included ? '' : ' excluded'}`}
            data-binder-id={page.id}
            onClick={() => getApp().selectMatter(page.id)}
          >
            <LiveInput
              className="matter-title"
              aria-label="Page title"
              value={page.title}
              pause={TYPING_PAUSE_MS}
              onText={(title) => getApp().patchMatter(page.id, { title })}
              target={{ kind: 'matter', id: page.id, key: 'title' }}
              onFocus={() => getApp().selectMatter(page.id)}
              onKeyDown={leaveOnEnterOrEscape}
            />
            <button
              className="ui-icon-btn ui-icon-btn-sm row-tool"
              aria-label="Toggle inclusion"
              title={page.included ? 'Included when compiling' : 'Left out when compiling'}
              onClick={(e) => {
                e.stopPropagation();
                void getApp().patchMatter(page.id, { included: !page.included });
              }}
            >
              {page.included ? <Eye size={13} aria-hidden /> : <EyeOff size={13} aria-hidden />}
            </button>
            <button
              className="ui-icon-btn ui-icon-btn-sm ui-icon-btn-danger row-tool"
              aria-label="Delete page"
              title="Delete page"
              onClick={(e) => {
                e.stopPropagation();
                void remove(page);
              }}
            >
              <Trash2 size={13} aria-hidden />
            </button>
          </li>
        ))}
      </ul>
      {dialog}
    </section>
  );
}
