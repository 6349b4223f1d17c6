// Keeps the keyboard focus inside the open modal: Tab and Shift+Tab cycle through its own controls,
// and focus that lands behind it (a click on the title bar, a script) is taken back, so no key
// reaches what lies behind. The modal opened last holds the focus; the page's own key listeners
// (Escape and the others on the window) still hear every key.

const open: HTMLElement[] = [];

const candidates = 'button, input, select, textarea, a[href], [tabindex]';

const topModal = (): HTMLElement | null => open.at(-1) ?? null;

/** Whether `element` may take the focus: anywhere while no modal is open, else only inside the top one. */
export function mayTakeFocus(element: Element): boolean {
  const top = topModal();
  return top === null || top.contains(element);
}

/** The controls Tab reaches in `container`, in page order. */
export function tabStops(container: Element): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(candidates)].filter(
    (element) => element.tabIndex >= 0 && !element.matches(':disabled') && element.closest('[inert], [hidden]') === null,
  );
}

// WebKitGTK reports Shift+Tab as the key "Unidentified" on the Tab key.
const isTab = (event: KeyboardEvent) => event.key === 'Tab' || event.code === 'Tab';

function onKeyDown(event: KeyboardEvent) {
  const top = topModal();
  if (top === null || !isTab(event) || event.ctrlKey || event.altKey || event.metaKey) return;
  event.preventDefault();
  const stops = tabStops(top);
  if (stops.length === 0) return;
  const at = stops.indexOf(document.activeElement as HTMLElement);
  const step = event.shiftKey ? -1 : 1;
  const next = at < 0 ? (step > 0 ? 0 : stops.length - 1) : (at + step + stops.length) % stops.length;
  stops[next].focus();
}

function onFocusIn(event: FocusEvent) {
  const top = topModal();
  const target = event.target;
  if (top === null || !(target instanceof HTMLElement) || top.contains(target)) return;
  // A press still lands where it was aimed; only the focus goes back to where it was in the modal.
  const from = event.relatedTarget;
  if (from instanceof HTMLElement && from.isConnected && top.contains(from)) from.focus();
  else target.blur();
}

/**
 * A ref callback for a modal's outermost element: from its mount to its removal the modal holds
 * the focus as described above. Focus left behind it is dropped, and no control takes it at once:
 * the first Tab enters the modal.
 */
export function trapFocus(modal: HTMLElement | null): (() => void) | undefined {
  if (modal === null) return undefined;
  if (open.length === 0) {
    document.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('focusin', onFocusIn, true);
  }
  open.push(modal);
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && focused !== document.body && !modal.contains(focused)) focused.blur();
  return () => {
    const at = open.lastIndexOf(modal);
    if (at >= 0) open.splice(at, 1);
    if (open.length > 0) return;
    document.removeEventListener('keydown', onKeyDown, true);
    document.removeEventListener('focusin', onFocusIn, true);
  };
}
