// The page window's key handler: maps the keys that no inner control took onto the operations the
// pointer and the controller use, by window mode, open dialog and focus.
import type { AppState } from '../app/types';
import { focusWithin, moveOrbitToolFocus } from './focus';

/** The App operations the keys reach. */
export interface WindowKeyOperations {
  state(): AppState;
  closeKeyboard(): void;
  goBack(): void;
  expandLauncher(): void;
  stepLauncher(step: number): void;
  activateLauncherItem(): unknown;
  openCategory(category: string): void;
  openQuickActionsForItem(): void;
  launcherBack(): void;
  stepTessalSelection(step: 1 | -1): void;
  switchToSelectedWindow(): unknown;
  /** The selected tessal window's handle, or null. */
  selectedTessalHwnd(): string | null;
  openQuickActionsFor(hwnd: string): void;
  /** Focuses the tessal search and appends one character to it. */
  typeToSearch(character: string): void;
}

const orbitTools = '[data-controller-group="orbit-tools"]';

/** The first-run or replayed tutorial is drawn only by the panel shell. */
export function tutorialDrawn(state: AppState): boolean {
  return state.tutorialOpen && state.windowVisible && (state.windowMode === 'tessal' || state.windowMode === 'panel');
}

/** A dialog whose own controls take the keys the launcher and the tessal view would use. */
export function dialogHoldsKeys(state: AppState): boolean {
  return (
    tutorialDrawn(state) || state.bindingTarget !== null || state.chordRecorderOpen || state.quickActionsOpen || state.advancedGuideOpen
  );
}

function focusInTextField(): boolean {
  const element = document.activeElement;
  if (!(element instanceof HTMLElement)) return false;
  return element instanceof HTMLInputElement || element instanceof HTMLTextAreaElement || element.isContentEditable;
}

const lower = (key: string) => (key.length === 1 ? key.toLowerCase() : key);

/**
 * Whether the tessal view's keys apply: the focus is on the page itself or on a card. A focused
 * control (the sidebar, the title bar, the toolbar, a card's own buttons) keeps its keys.
 */
function focusOnTessalStage(): boolean {
  const element = document.activeElement;
  return element === null || element === document.body || element.matches('.tessal-stage, .tessal-card-position');
}

function orbitKey(event: KeyboardEvent, ops: WindowKeyOperations): boolean {
  switch (lower(event.key)) {
    case 'ArrowLeft':
    case 'ArrowUp':
    case 'a':
      ops.stepLauncher(-1);
      return true;
    case 'ArrowRight':
    case 'ArrowDown':
    case 'd':
      ops.stepLauncher(1);
      return true;
    case 'Enter':
      void ops.activateLauncherItem();
      return true;
    case 't':
      moveOrbitToolFocus(1);
      return true;
    case 'q':
      ops.openCategory('windows');
      return true;
    case 'x':
      ops.openQuickActionsForItem();
      return true;
    case 'Backspace':
    case 'Home':
      ops.launcherBack();
      return true;
    default:
      return false;
  }
}

function tessalKey(event: KeyboardEvent, ops: WindowKeyOperations): boolean {
  const key = lower(event.key);
  if (!focusOnTessalStage()) return false;
  // On a card Tab moves the focus out to the view's controls; on the page it steps the cards.
  if (key === 'Tab' && document.activeElement !== document.body) return false;
  if (key === 'Tab') {
    ops.stepTessalSelection(event.shiftKey ? -1 : 1);
    return true;
  }
  switch (key) {
    case 'ArrowLeft':
    case 'ArrowUp':
    case 'a':
      ops.stepTessalSelection(-1);
      return true;
    case 'ArrowRight':
    case 'ArrowDown':
    case 'd':
      ops.stepTessalSelection(1);
      return true;
    case 'Enter':
      void ops.switchToSelectedWindow();
      return true;
    case 'x': {
      const hwnd = ops.selectedTessalHwnd();
      if (hwnd !== null) ops.openQuickActionsFor(hwnd);
      return true;
    }
  }
  if (event.key.length !== 1 || event.ctrlKey || event.altKey || event.metaKey) return false;
  ops.typeToSearch(event.key);
  return true;
}

export function handleWindowKeyDown(event: KeyboardEvent, ops: WindowKeyOperations): void {
  if (event.defaultPrevented) return;
  const state = ops.state();
  if (!state.windowVisible) return;
  if (state.keyboardTarget !== null) {
    if (event.key === 'Escape') {
      event.preventDefault();
      ops.closeKeyboard();
    }
    return;
  }
  if (event.key === 'Escape' || (event.altKey && event.key === 'ArrowLeft')) {
    event.preventDefault();
    ops.goBack();
    return;
  }
  const modified = event.ctrlKey || event.altKey || event.metaKey || event.shiftKey;
  if (focusInTextField() || dialogHoldsKeys(state) || (modified && event.key !== 'Tab')) return;

  const mode = state.windowMode;
  if (mode === 'orbit' && focusWithin(orbitTools)) {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      event.preventDefault();
      moveOrbitToolFocus(event.key === 'ArrowDown' ? 1 : -1);
      return;
    }
    if (event.key === 'Enter' || event.key === ' ' || event.key === 'Tab') return;
  }
  if (mode === 'compact') {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      ops.expandLauncher();
    }
    return;
  }
  if (mode === 'orbit') {
    if (orbitKey(event, ops)) event.preventDefault();
    return;
  }
  if (state.view === 'tessal' && tessalKey(event, ops)) event.preventDefault();
}
