import { invokeCommand } from '../bridge/commands';
import type { WindowEntry, WindowList } from '../types';
import type { AppContext } from './context';
import type { Core } from './core';
import { errorText } from './errors';
import { selectedEntry } from './tessalList';
import type { AppState } from './types';

const isGameClient = (window: WindowEntry) => window.executable.toLowerCase().includes('fortniteclient');

export function createTessal({ store }: AppContext, core: Core) {
  const selectedTessalWindow = (): WindowEntry | null => selectedEntry(store.tessalWindows(), store.get().selectedHwnd);

  /** Lists the windows; never fails, so callers that wait for it go on either way. */
  const scanWindows = async (): Promise<WindowList | null> => {
    let reply: WindowList;
    try {
      reply = await invokeCommand<WindowList>('list_windows');
    } catch (error) {
      core.showToast('error', 'Window scan failed', errorText(error));
      return null;
    }
    const { selectedHwnd, windows } = store.get();
    if (
      selectedHwnd !== '' &&
      windows.some((window) => window.hwnd === selectedHwnd) &&
      !reply.windows.some((window) => window.hwnd === selectedHwnd)
    ) {
      core.showToast('warning', 'Window closed', 'The selected window closed. Selection moved to the next available app.');
    }
    store.patch({ windows: reply.windows, fortniteRunning: reply.fortniteRunning, enumerationMs: reply.enumerationMs });
    return reply;
  };

  const stepTessalSelection = (step: 1 | -1) => {
    const list = store.tessalWindows();
    if (list.length === 0) return;
    const current = selectedTessalWindow();
    const index = Math.max(0, list.findIndex((window) => window.hwnd === current?.hwnd));
    const next = list[(index + step + list.length) % list.length];
    store.patch({ selectedHwnd: next.hwnd });
    core.sound('navigate');
  };

  /** Activates a window; the native side collapses or hides the Tessal, which the page mirrors. */
  const switchToWindow = async (window: WindowEntry) => {
    core.sound('confirm');
    store.patch({ armedMinimize: isGameClient(window) ? { armed: false, window: null } : { armed: true, window } });
    try {
      await invokeCommand('activate_window', { hwnd: window.hwnd });
    } catch (error) {
      core.showToast('error', 'Could not switch', errorText(error));
      return;
    }
    store.patch((state) => ({
      windowMode: 'compact',
      windowVisible: state.settings.dockPersistent && !state.settings.triggerHidden,
    }));
  };

  const switchToSelectedWindow = async () => {
    const window = selectedTessalWindow();
    if (window) await switchToWindow(window);
  };

  /** Closes the expanded Tessal without switching. */
  const cancelTessal = async () => {
    core.sound('cancel');
    store.patch((state) => ({
      quickActionsOpen: false,
      windowMode: 'compact',
      windowVisible: state.settings.dockPersistent && !state.settings.triggerHidden,
      launcherCategory: 'home',
    }));
    try {
      await invokeCommand('cancel_tessal');
    } catch (error) {
      core.showToast('error', 'Could not return', errorText(error));
    }
  };

  /**
   * Opens Quick Actions for one listed window and keeps acting on it while the dialog stays open,
   * even when the tessal selection moves or the filter stops listing it.
   */
  const openQuickActionsFor = (hwnd: string) => {
    if (!store.get().windows.some((window) => window.hwnd === hwnd)) return;
    store.patch({ selectedHwnd: hwnd, quickActionsTargetHwnd: hwnd, quickActionsOpen: true });
  };

  return {
    selectedTessalWindow,
    scanWindows,
    stepTessalSelection,
    switchToWindow,
    switchToSelectedWindow,
    cancelTessal,
    openQuickActionsFor,
  };
}

export type Tessal = ReturnType<typeof createTessal>;

/** The window Quick Actions shows and acts on: the one it was opened for, else the selection. */
export function quickActionsWindow(state: AppState, tessalWindows: WindowEntry[]): WindowEntry | null {
  if (state.quickActionsTargetHwnd !== null) {
    const target = state.windows.find((window) => window.hwnd === state.quickActionsTargetHwnd);
    if (target) return target;
  }
  return selectedEntry(tessalWindows, state.selectedHwnd);
}
