// Focus operations shared by the window key handler and the controller: they move or use the
// page's real focus, so what the user sees highlighted is what acts.
import { mayTakeFocus } from './focusTrap';

const ignoredArea = '[data-controller-ignore="true"]';

function isFocusable(element: Element): element is HTMLElement {
  if (element instanceof HTMLButtonElement || element instanceof HTMLInputElement) return !element.disabled;
  return element instanceof HTMLElement && element.getAttribute('tabindex') === '0';
}

/** Moves the focus by `step` places in `list`, starting at either end when the focus is outside it. */
function stepAmong(list: HTMLElement[], step: number): void {
  if (list.length === 0) return;
  const index = list.indexOf(document.activeElement as HTMLElement);
  if (index < 0) {
    (step > 0 ? list[0] : list[list.length - 1]).focus();
    return;
  }
  const count = list.length;
  list[(((index + step) % count) + count) % count].focus();
}

/**
 * The focusable elements of `selector`'s first match (the whole page without one), in page order;
 * while a modal is open, only its own.
 */
export function focusableIn(selector?: string): HTMLElement[] {
  const container = selector ? document.querySelector(selector) : document.body;
  if (!container) return [];
  return [...container.querySelectorAll('button, input, [tabindex]')].filter(
    (element): element is HTMLElement => isFocusable(element) && element.closest(ignoredArea) === null && mayTakeFocus(element),
  );
}

export function moveFocus(step: number, selector?: string): void {
  stepAmong(focusableIn(selector), step);
}

/** Steps through the enabled buttons and inputs of every orbit-tools group together. */
export function moveOrbitToolFocus(step: number): void {
  const list = [...document.querySelectorAll('[data-controller-group="orbit-tools"] :is(button, input)')].filter(
    (element): element is HTMLElement =>
      (element instanceof HTMLButtonElement || element instanceof HTMLInputElement) && !element.disabled,
  );
  stepAmong([...new Set(list)], step);
}

const valueSetter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;

const numberOr = (text: string, fallback: number) => {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : fallback;
};

/**
 * Moves a focused slider by at least 5 of its units. The value goes through the native setter so
 * React's change tracking sees it, then one bubbling "input" event runs the control's handler.
 */
export function nudgeFocusedRange(step: number): boolean {
  const input = document.activeElement;
  if (!(input instanceof HTMLInputElement) || input.type !== 'range') return false;
  const increment = Math.max(5, numberOr(input.step, 1));
  const min = numberOr(input.min, 0);
  const max = numberOr(input.max, 100);
  const next = Math.min(max, Math.max(min, numberOr(input.value, min) + step * increment));
  if (valueSetter) valueSetter.call(input, String(next));
  else input.value = String(next);
  input.dispatchEvent(new Event('input', { bubbles: true }));
  return true;
}

/** Clicks a focused button; an input keeps the focus. Answers whether either applied. */
export function clickFocused(): boolean {
  const element = document.activeElement;
  if (element instanceof HTMLButtonElement) {
    element.click();
    return true;
  }
  if (element instanceof HTMLInputElement) {
    element.focus();
    return true;
  }
  return false;
}

/** Whether the focused element lies inside `selector`. */
export function focusWithin(selector: string): boolean {
  const element = document.activeElement;
  return element instanceof Element && element !== document.body && element.closest(selector) !== null;
}

/** Takes the focus off the focused element when it lies inside `selector`. */
export function blurWithin(selector: string): void {
  if (focusWithin(selector)) (document.activeElement as HTMLElement).blur();
}
