// Keeps the keyboard focus inside the open modal: Tab and Shift+Tab cycle through its own controls,
// and focus that lands behind it (a click on the title bar, a script) is taken back, so no key
// reaches what lies behind. The modal opened last holds the focus; the page's own key listeners
// (Escape and the others on the window) still hear every key. When a modal closes, the focus goes
// back to the element that opened it, so a keyboard user carries on where they were.

interface OpenModal {
  modal: HTMLElement;
  /** The element focused when the modal opened; the page body when nothing was. */
  opener: Element;
  /** The modal that held the opener, whose own opener takes over when the opener is gone. */
  outer: OpenModal | null;
}

const open: OpenModal[] = [];

const candidates = 'button, input, select, textarea, a[href], [tabindex]';

const topModal = (): HTMLElement | null => open.at(-1)?.modal ?? null;

// The last few elements that held the focus, newest last, with the body standing for "nothing".
// A modal that focuses its own first control as it mounts (autofocus) has already taken the focus
// when it registers, so its opener is found here.
const recent: Element[] = [];
const remember = (element: Element) => {
  if (recent.at(-1) === element) return;
  recent.push(element);
  if (recent.length > 4) recent.shift();
};
if (typeof document !== 'undefined') {
  document.addEventListener('focusin', (event) => {
    if (event.target instanceof Element) remember(event.target);
  });
  document.addEventListener('focusout', (event) => {
    if (event.relatedTarget === null) remember(document.body);
  });
}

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
export const isTab = (event: KeyboardEvent) => event.key === 'Tab' || event.code === 'Tab';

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

/** The element the focus was on before `modal` took it. */
function openerOf(modal: HTMLElement): Element {
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && focused !== document.body && !modal.contains(focused)) return focused;
  for (let i = recent.length - 1; i >= 0; i -= 1) {
    const element = recent[i];
    if (!modal.contains(element)) return element.isConnected ? element : document.body;
  }
  return document.body;
}

/** Where the focus goes once `closed` is gone: its opener, or the opener of the modal that held a removed one. */
function returnTarget(closed: OpenModal): HTMLElement | null {
  for (let record: OpenModal | null = closed; record !== null; record = record.outer) {
    const { opener } = record;
    if (opener === document.body) return null;
    if (opener.isConnected) return opener instanceof HTMLElement ? opener : null;
  }
  return null;
}

function returnFocus(closed: OpenModal) {
  // Runs once the page has redrawn: the modal is removed and what lay behind it is no longer inert.
  queueMicrotask(() => {
    const focused = document.activeElement;
    const dropped = focused === null || focused === document.body || !focused.isConnected || closed.modal.contains(focused);
    const target = returnTarget(closed);
    if (!dropped || target === null || target.closest('[inert]') !== null || !mayTakeFocus(target)) return;
    target.focus({ preventScroll: true });
  });
}

/** Gives the focus to the dialog itself when the modal has not put it on one of its own controls. */
function focusDialog(modal: HTMLElement) {
  requestAnimationFrame(() => {
    if (!modal.isConnected || topModal() !== modal || modal.contains(document.activeElement)) return;
    const dialog = modal.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]') ?? modal;
    if (!dialog.hasAttribute('tabindex')) dialog.tabIndex = -1;
    dialog.focus({ preventScroll: true });
  });
}

/**
 * A ref callback for a modal's outermost element: from its mount to its removal the modal holds
 * the focus as described above. Focus left behind it is dropped and the dialog itself takes it, so
 * no control acts on a stray key and the first Tab reaches the modal's first control.
 */
export function trapFocus(modal: HTMLElement | null): (() => void) | undefined {
  if (modal === null) return undefined;
  if (open.length === 0) {
    document.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('focusin', onFocusIn, true);
  }
  const opener = openerOf(modal);
  const outer = [...open].reverse().find((record) => record.modal.contains(opener)) ?? null;
  const record: OpenModal = { modal, opener, outer };
  open.push(record);
  const focused = document.activeElement;
  if (focused instanceof HTMLElement && focused !== document.body && !modal.contains(focused)) focused.blur();
  focusDialog(modal);
  return () => {
    const at = open.lastIndexOf(record);
    if (at >= 0) open.splice(at, 1);
    returnFocus(record);
    if (open.length > 0) return;
    document.removeEventListener('keydown', onKeyDown, true);
    document.removeEventListener('focusin', onFocusIn, true);
  };
}
