// The App's keyboard and controller input: the window key handler and the gamepad hook, with the
// table that gives each controller action its meaning for the open dialog and the window mode.
import { useEffect, useMemo } from 'react';
import { invokeCommand, isDesktopShell } from '../bridge/commands';
import type { AppStore } from '../app/store';
import type { AppRefs } from '../app/context';
import type { AppState, KeyboardTarget, TessalFilter, View, WindowMode } from '../app/types';
import { blurWithin, clickFocused, focusWithin, moveFocus, moveOrbitToolFocus, nudgeFocusedRange } from './focus';
import type { ControllerAction } from './controllerPoll';
import { useControllerNavigation, type ControllerHandlers } from './useControllerNavigation';
import { handleWindowKeyDown, tutorialDrawn, type WindowKeyOperations } from './windowKeys';

/** The App operations the input reaches. */
export interface InputModel {
  goBack(): void;
  changeWindowMode(mode: WindowMode): void;
  showView(view: View): void;
  expandLauncher(): void;
  stepLauncher(step: number): void;
  activateLauncherItem(index?: number): unknown;
  openCategory(category: string): void;
  openQuickActionsForItem(index?: number): void;
  launcherBack(): void;
  openOnScreenKeyboard(target: KeyboardTarget): void;
  keyboardBackspace(): void;
  keyboardSpace(): void;
  stepTessalSelection(step: 1 | -1): void;
  switchToSelectedWindow(): unknown;
  selectedTessalWindow(): { hwnd: string } | null;
  openQuickActionsFor(hwnd: string): void;
  cycleTessalFilter(step: number): void;
  setTessalFilter(filter: TessalFilter): void;
  minimizeSwitchedWindow(): unknown;
  showToast(tone: 'info', title: string, message: string): void;
}

const keyboardDialog = '.controller-keyboard';
const quickActions = '.quick-modal';
const guide = '.advanced-guide';
const sidebar = '[data-controller-group="main-navigation"]';
const viewControls = '[data-controller-group="view-controls"]';
const orbitTools = '[data-controller-group="orbit-tools"]';
const panelMain = '.app-shell main';

type Table = Partial<Record<ControllerAction, () => void>>;

/** Builds the handlers of every controller action; each reads the newest state when it runs. */
export function createControllerHandlers(model: InputModel, store: AppStore): ControllerHandlers {
  const closeKeyboard = () => store.patch({ keyboardTarget: null });
  const stepFocus = (step: number, selector: string) => () => moveFocus(step, selector);

  const orbitHorizontal = (step: number) => {
    if (nudgeFocusedRange(step)) return;
    blurWithin(orbitTools);
    model.stepLauncher(step);
  };
  const orbitConfirm = () => {
    if (focusWithin(orbitTools)) {
      if (document.activeElement instanceof HTMLButtonElement) document.activeElement.click();
      return;
    }
    void model.activateLauncherItem();
  };
  const tessalHorizontal = (step: 1 | -1) => {
    blurWithin(sidebar);
    model.stepTessalSelection(step);
  };
  const tessalConfirm = () => {
    if (focusWithin(sidebar) || focusWithin(viewControls)) clickFocused();
    else if (store.get().view === 'tessal') void model.switchToSelectedWindow();
    else clickFocused();
  };
  const settings = () => model.showView('settings');

  const modeTable = (mode: WindowMode): Table => {
    if (mode === 'orbit') {
      return {
        previous: () => orbitHorizontal(-1),
        next: () => orbitHorizontal(1),
        up: () => moveOrbitToolFocus(-1),
        down: () => moveOrbitToolFocus(1),
        confirm: orbitConfirm,
        cancel: model.goBack,
        actions: () => model.openQuickActionsForItem(),
        details: () => model.openOnScreenKeyboard('launcher'),
        previousGroup: () => model.stepLauncher(-1),
        nextGroup: () => model.stepLauncher(1),
        menu: settings,
      };
    }
    const shared: Table = {
      up: stepFocus(-1, sidebar),
      down: stepFocus(1, sidebar),
      confirm: tessalConfirm,
      cancel: model.goBack,
      menu: settings,
    };
    if (mode === 'tessal') {
      return {
        ...shared,
        previous: () => tessalHorizontal(-1),
        next: () => tessalHorizontal(1),
        actions: () => {
          const window = model.selectedTessalWindow();
          if (window) model.openQuickActionsFor(window.hwnd);
          else model.changeWindowMode('orbit');
        },
        details: () => model.openOnScreenKeyboard('tessal'),
        previousGroup: () => model.cycleTessalFilter(-1),
        nextGroup: () => model.cycleTessalFilter(1),
      };
    }
    return {
      ...shared,
      previous: stepFocus(-1, panelMain),
      next: stepFocus(1, panelMain),
      actions: () => model.changeWindowMode('orbit'),
    };
  };

  /** A dialog's own meanings, laid over the mode's; the first open dialog wins. */
  const dialogTable = (state: AppState): Table => {
    if (state.keyboardTarget !== null) {
      return {
        previous: stepFocus(-1, keyboardDialog),
        next: stepFocus(1, keyboardDialog),
        up: stepFocus(-10, keyboardDialog),
        down: stepFocus(10, keyboardDialog),
        confirm: clickFocused,
        cancel: closeKeyboard,
        actions: model.keyboardBackspace,
        details: model.keyboardSpace,
      };
    }
    if (state.quickActionsOpen) {
      return {
        previous: stepFocus(-1, quickActions),
        next: stepFocus(1, quickActions),
        up: stepFocus(-1, quickActions),
        down: stepFocus(1, quickActions),
        confirm: clickFocused,
        cancel: model.goBack,
        actions: () => store.patch({ quickActionsOpen: false }),
      };
    }
    if (state.advancedGuideOpen) {
      return {
        previous: stepFocus(-1, guide),
        next: stepFocus(1, guide),
        up: stepFocus(-1, guide),
        down: stepFocus(1, guide),
        confirm: clickFocused,
        cancel: model.goBack,
      };
    }
    return {};
  };

  /** In compact mode only B arrives, and only while a switched window can be put away again. */
  const compactCancel = (state: AppState) => {
    if (state.keyboardTarget !== null) return closeKeyboard();
    if (state.quickActionsOpen || state.advancedGuideOpen || state.bindingTarget !== null || state.chordRecorderOpen) {
      return model.goBack();
    }
    void model.minimizeSwitchedWindow();
  };

  const act = (action: Exclude<ControllerAction, 'summon'>) => () => {
    const state = store.get();
    if (state.bindingTarget !== null) {
      if (action === 'cancel') model.goBack();
      return;
    }
    if (state.windowMode === 'compact') {
      if (action === 'cancel') compactCancel(state);
      return;
    }
    const run = dialogTable(state)[action] ?? modeTable(state.windowMode)[action];
    run?.();
  };

  return {
    previous: act('previous'),
    next: act('next'),
    up: act('up'),
    down: act('down'),
    confirm: act('confirm'),
    cancel: act('cancel'),
    actions: act('actions'),
    details: act('details'),
    previousGroup: act('previousGroup'),
    nextGroup: act('nextGroup'),
    menu: act('menu'),
    summon: () => {
      if (!store.get().settings.controllerSummon) return;
      invokeCommand(isDesktopShell() ? 'controller_web_summon' : 'controller_summon').catch(() => {});
    },
    connected: (name) => {
      store.patch({ controllerReady: true });
      if (isDesktopShell()) invokeCommand('report_web_controller', { name }).catch(() => {});
    },
    disconnected: () => {
      store.patch({ controllerReady: false });
      if (isDesktopShell()) invokeCommand('report_web_controller', { name: null }).catch(() => {});
      model.showToast('info', 'Controller disconnected', 'Keyboard and mouse navigation remain available. Reconnect is automatic.');
    },
  };
}

/** The operations of the window key handler over the App model. */
export function createKeyOperations(model: InputModel, store: AppStore, refs: AppRefs): WindowKeyOperations {
  return {
    state: store.get,
    closeKeyboard: () => store.patch({ keyboardTarget: null }),
    goBack: model.goBack,
    expandLauncher: model.expandLauncher,
    stepLauncher: model.stepLauncher,
    activateLauncherItem: () => model.activateLauncherItem(),
    openCategory: model.openCategory,
    openQuickActionsForItem: () => model.openQuickActionsForItem(),
    launcherBack: model.launcherBack,
    stepTessalSelection: model.stepTessalSelection,
    switchToSelectedWindow: model.switchToSelectedWindow,
    selectedTessalHwnd: () => model.selectedTessalWindow()?.hwnd ?? null,
    openQuickActionsFor: model.openQuickActionsFor,
    typeToSearch: (character) => {
      refs.tessalSearchInput.current?.focus();
      store.patch((state) => ({ tessalSearch: state.tessalSearch + character }));
    },
  };
}

/** Mounts the window key handler and the gamepad hook for as long as the App lives. */
export function useAppInput(model: InputModel, store: AppStore, refs: AppRefs, state: AppState): void {
  useEffect(() => {
    const operations = createKeyOperations(model, store, refs);
    const onKeyDown = (event: KeyboardEvent) => handleWindowKeyDown(event, operations);
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [model, store, refs]);

  const handlers = useMemo(() => createControllerHandlers(model, store), [model, store]);
  const { settings } = state;
  useControllerNavigation(
    {
      enabled:
        (state.windowVisible || state.windowMode === 'compact') &&
        settings.controllerEnabled &&
        !state.chordRecorderOpen &&
        !tutorialDrawn(state),
      cancelOnly: state.bindingTarget !== null,
      haptics: settings.controllerHaptics,
      deadzone: settings.controllerDeadzone,
      repeatMs: settings.controllerRepeatMs,
      chord: settings.controllerSummonBinding,
      active: state.windowMode !== 'compact' && state.windowFocused,
      cancelWhenInactive: state.armedMinimize.armed,
      background: !state.windowVisible && state.windowMode === 'compact',
    },
    handlers,
  );
}
