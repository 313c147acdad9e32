// The keys and the closing of a small popup menu: one place, so every menu behaves as a menu.
import { useEffect, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from 'react';

const items = (menu: HTMLElement | null) => [...(menu?.querySelectorAll<HTMLElement>('[role=menuitem]') ?? [])];

/** Where the arrow, Home and End keys move in a list of `count` items from `at` (-1: none focused), or null. */
export function menuStep(key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  if (key === 'ArrowDown') return (at + 1) % count;
  if (key === 'ArrowUp') return at < 0 ? count - 1 : (at - 1 + count) % count;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}

/**
 * While `open`: the keyboard starts on the first item; a press outside the menu and its button, Escape, or
 * focus leaving both closes it. Escape gives the keyboard back to the button, with its ring. `ready` holds
 * the first focus back until the menu is placed. Answers the menu's own key handler.
 */
export function useMenu(
  { open, menu, anchor, onClose, ready = true }:
  { open: boolean; menu: RefObject<HTMLElement | null>; anchor: RefObject<HTMLElement | null>; onClose: () => void; ready?: boolean },
) {
  useEffect(() => {
    if (open && ready) items(menu.current)[0]?.focus({ focusVisible: true } as FocusOptions);
  }, [open, ready, menu]);

  useEffect(() => {
    if (!open) return;
    const inside = (t: EventTarget | null) => t instanceof Node && (!!menu.current?.contains(t) || !!anchor.current?.contains(t));
    const onDown = (e: MouseEvent) => {
      if (!inside(e.target)) onClose();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      onClose();
      anchor.current?.focus({ focusVisible: true } as FocusOptions);
    };
    // Focus that moves anywhere but the menu or its button closes it; focus lost to nothing (the window) does not.
    const onFocusIn = (e: FocusEvent) => {
      if (!inside(e.target)) onClose();
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('focusin', onFocusIn);
    window.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('focusin', onFocusIn);
      window.removeEventListener('keydown', onKey);
    };
  }, [open, menu, anchor, onClose]);

  // Arrows, Home and End move among the items and never scroll what lies behind; Tab leaves and closes.
  return (e: ReactKeyboardEvent) => {
    if (e.key === 'Tab') {
      onClose();
      return;
    }
    const list = items(menu.current);
    const to = menuStep(e.key, list.indexOf(document.activeElement as HTMLElement), list.length);
    if (to === null) return;
    e.preventDefault();
    e.stopPropagation();
    list[to].focus();
  };
}
