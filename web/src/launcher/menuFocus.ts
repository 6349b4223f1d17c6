// The orbit's menus hold the focus as the dialogs do, and give it back when they close.
import { useCallback, useRef, type KeyboardEvent } from 'react';
import { tabStops, trapFocus } from '../input/focusTrap';

/**
 * A ref callback for an orbit menu or form. While it is mounted Tab and Shift+Tab cycle through its
 * own controls, and its first control has the focus at once; when it goes, the focus returns to the
 * control that had it before the menu opened (or to `fallback`, when that one is gone), unless the
 * focus has already moved on, to a form the menu opened.
 */
export function useMenuFocus(fallback: () => HTMLElement | null | undefined) {
  const fallbackRef = useRef(fallback);
  fallbackRef.current = fallback;
  return useCallback((menu: HTMLElement | null) => {
    if (menu === null) return undefined;
    // The first control is focused here rather than by `autoFocus`, which would run before this and
    // hide the opener.
    const opener = menu.contains(document.activeElement) ? null : document.activeElement;
    const release = trapFocus(menu);
    tabStops(menu)[0]?.focus();
    return () => {
      release?.();
      const focused = document.activeElement;
      if (focused !== null && focused !== document.body && !menu.contains(focused)) return;
      const back = opener instanceof HTMLElement && opener !== document.body && opener.isConnected ? opener : fallbackRef.current();
      back?.focus();
    };
  }, []);
}

/**
 * The keys of an open menu stay in it: Escape closes it, the arrows move between its entries, and no
 * key reaches the launcher's own key map behind it (Enter and Space still press the focused entry).
 * A form keeps the arrows for its text field.
 */
export const menuKeys = (close: () => void, arrows = true) => (event: KeyboardEvent<HTMLElement>) => {
  if (event.key === 'Tab') return;
  event.stopPropagation();
  if (event.key === 'Escape') {
    event.preventDefault();
    close();
  } else if (arrows && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
    event.preventDefault();
    const stops = tabStops(event.currentTarget);
    const at = stops.indexOf(document.activeElement as HTMLElement);
    const step = event.key === 'ArrowDown' ? 1 : -1;
    stops[(at + step + stops.length) % stops.length]?.focus();
  }
};
