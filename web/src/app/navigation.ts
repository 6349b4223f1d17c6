import { invokeCommand } from '../bridge/commands';
import { now, type AppContext } from './context';
import type { Core } from './core';
import { errorText } from './errors';
import { shownFrame, viewportResized, viewportSize } from './frames';
import { pushSnapshot } from './navigationHistory';
import type { AppState, NavigationSnapshot, SettingsTab, View, WindowMode } from './types';

const blurGuardMs = 850;
// How long a switch waits for the window's new size before it draws the new mode all the same.
const resizeLimitMs = 500;
const disarmed = { armed: false, window: null };

export function createNavigation({ store, refs }: AppContext, core: Core) {
  const snapshot = (): NavigationSnapshot => {
    const { windowMode, view, settingsTab, launcherCategory } = store.get();
    return { windowMode, view, settingsTab, launcherCategory };
  };

  const pushHistory = () => {
    refs.historyStack = pushSnapshot(refs.historyStack, snapshot());
  };

  /**
   * Takes `mode` (with `change`) at once and asks the native side for it. A web view that changes
   * its size keeps showing its last frame, placed in the new size, until it has drawn one at that
   * size; so the page first draws a blank frame, asks for the mode once the window shows that frame,
   * and draws the new mode when the window has its new size.
   */
  const switchWindowMode = (mode: WindowMode, change: Partial<AppState>, failed: (error: unknown) => void): Promise<void> => {
    const state = store.get();
    if (state.windowMode === mode && state.windowVisible && !state.modeSwitching) {
      store.patch(change);
      return invokeCommand('set_window_mode', { mode }).then(() => {}, failed);
    }
    const switchNumber = ++refs.modeSwitches;
    const before = viewportSize();
    store.patch({ ...change, windowMode: mode, modeSwitching: true });
    return shownFrame()
      .then(() => invokeCommand('set_window_mode', { mode }))
      .then(() => viewportResized(before, resizeLimitMs), failed)
      .finally(() => {
        if (refs.modeSwitches === switchNumber) store.patch({ modeSwitching: false });
      });
  };

  /**
   * The page's own request for orbit, tessal or panel: the page takes the mode before the window.
   * Resolves once the new mode is drawn in the window's new size.
   */
  const changeWindowMode = (mode: WindowMode) => {
    if (mode !== 'compact') store.patch({ armedMinimize: disarmed });
    refs.blurGuardUntil = now() + blurGuardMs;
    return switchWindowMode(mode, { windowVisible: true }, (error) =>
      core.showToast('error', 'Window mode failed', errorText(error)),
    );
  };

  const collapseToTrigger = () => {
    refs.historyStack = [];
    store.patch((state) => ({
      windowMode: 'compact',
      windowVisible: !state.settings.triggerHidden,
      launcherCategory: 'home',
    }));
    invokeCommand('collapse_dock').catch((error) => core.showToast('error', 'Dock could not collapse', errorText(error)));
  };

  const showView = (view: View) => {
    const state = store.get();
    const targetMode: WindowMode = view === 'tessal' ? 'tessal' : 'panel';
    if (view !== state.view || state.windowMode !== targetMode) pushHistory();
    store.patch({ previewStates: {}, view });
    invokeCommand('clear_previews').catch(() => {});
    if (store.get().windowMode !== targetMode) changeWindowMode(targetMode);
  };

  const setSettingsTab = (tab: SettingsTab) => {
    if (tab !== store.get().settingsTab) pushHistory();
    store.patch({ settingsTab: tab });
  };

  const switchQuietly = (mode: WindowMode, change: Partial<AppState>) => void switchWindowMode(mode, change, () => {});

  /** Escape, Alt+Left, the controller's cancel and the title bar's back button: closes one layer. */
  const goBack = () => {
    const state = store.get();
    if (state.quickActionsOpen) return store.patch({ quickActionsOpen: false });
    if (state.chordRecorderOpen) return store.patch({ chordRecorderOpen: false });
    if (state.bindingTarget) return store.patch({ bindingTarget: null });
    if (state.advancedGuideOpen) return store.patch({ advancedGuideOpen: false });
    if (state.tutorialOpen) {
      // The first-run tutorial stays put: stepping on would switch to a mode that does not draw it
      // while it still holds the launcher's keys.
      if (!state.settings.tutorialSeen) return;
      return store.patch({ tutorialOpen: false });
    }
    if (state.windowMode === 'tessal' && now() < refs.backGuardUntil) return;
    const previous = refs.historyStack[refs.historyStack.length - 1];
    if (previous) {
      refs.historyStack = refs.historyStack.slice(0, -1);
      return switchQuietly(previous.windowMode, {
        view: previous.view,
        settingsTab: previous.settingsTab,
        launcherCategory: previous.launcherCategory,
        windowVisible: previous.windowMode !== 'compact' ? true : !state.settings.triggerHidden,
      });
    }
    if (state.windowMode === 'orbit' && state.launcherCategory !== 'home') {
      return store.patch({ launcherCategory: 'home', launcherSearch: '', launcherIndex: 0 });
    }
    if (state.windowMode === 'tessal' || state.windowMode === 'panel') {
      return switchQuietly('orbit', { launcherCategory: 'home' });
    }
    collapseToTrigger();
  };

  /** The launcher's own back step: out of a category, or from home to the trigger. */
  const launcherBack = () => {
    if (store.get().launcherCategory === 'home') return collapseToTrigger();
    refs.historyStack = refs.historyStack.slice(0, -1);
    store.patch({ launcherCategory: 'home', launcherSearch: '', launcherIndex: 0 });
  };

  return { pushHistory, changeWindowMode, collapseToTrigger, showView, setSettingsTab, goBack, launcherBack };
}

export type Navigation = ReturnType<typeof createNavigation>;
