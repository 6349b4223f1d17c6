import { invokeCommand } from '../bridge/commands';
import { samePath, windowPath } from '../bridge/paths';
import type { WindowEntry } from '../types';
import { now, type AppContext } from './context';
import type { Core } from './core';
import { errorText } from './errors';
import type { Navigation } from './navigation';
import { quickActionsWindow, type Tessal } from './tessal';
import type { TessalFilter } from './types';

export const wheelLockMs = 140;
const tessalFilterOrder: readonly TessalFilter[] = ['all', 'favorites', 'companion'];
export const wheelBackGuardMs = 500;
const wheelMinimumDelta = 5;

const isGameClient = (window: WindowEntry) => window.executable.toLowerCase().includes('fortniteclient');

/**
 * Signed place of the card at `index` relative to the selected one, wrapped around the ring so
 * the carousel has as many cards on each side as it can.
 */
export function tessalCardOffset(index: number, selectedIndex: number, count: number): number {
  let d = index - selectedIndex;
  if (d > count / 2) d -= count;
  else if (d < -count / 2) d += count;
  return d;
}

export function createTessalActions({ store, refs }: AppContext, core: Core, tessal: Tessal, navigation: Navigation) {
  /** The window the Quick Actions commands act on: the one the dialog was opened for. */
  const actionWindow = () => quickActionsWindow(store.get(), store.tessalWindows());

  const selectedTessalIndex = () => {
    const selected = tessal.selectedTessalWindow();
    return Math.max(0, store.tessalWindows().findIndex((window) => window.hwnd === selected?.hwnd));
  };

  const toggleFavoriteWindow = (window: WindowEntry) => {
    const path = windowPath(window);
    const { settings } = store.get();
    if (!settings.favoriteApps.some((entry) => samePath(entry, path))) {
      store.patch({ settings: { ...settings, favoriteApps: [...settings.favoriteApps, path] } });
    } else {
      const favoriteApps = settings.favoriteApps.filter((entry) => !samePath(entry, path));
      let { favoriteShortcuts } = settings;
      if (Object.hasOwn(favoriteShortcuts, path)) {
        invokeCommand('clear_secondary_hotkey', { targetKind: 'favorite', target: path }).catch(() => {});
        favoriteShortcuts = Object.fromEntries(Object.entries(favoriteShortcuts).filter(([key]) => key !== path));
      }
      store.patch({ settings: { ...settings, favoriteApps, favoriteShortcuts } });
    }
    core.sound('toggle');
  };

  const hideSelectedWindow = () => {
    const window = actionWindow();
    if (!window) return;
    const path = windowPath(window);
    store.patch((state) => {
      const { settings } = state;
      const hiddenApps = settings.hiddenApps.some((entry) => samePath(entry, path))
        ? settings.hiddenApps
        : [...settings.hiddenApps, path];
      return { settings: { ...settings, hiddenApps }, quickActionsOpen: false };
    });
    core.showToast('success', 'Hidden from Tessal', `${window.executable} can be restored from Favorites.`);
  };

  /** Runs a native window command on the Quick Actions window; failures leave the dialog open. */
  const sendWindowCommand = async (command: string, extra: Record<string, unknown> = {}) => {
    const window = actionWindow();
    if (!window) return;
    try {
      await invokeCommand(command, { hwnd: window.hwnd, ...extra });
    } catch (error) {
      core.showToast('error', 'Window command failed', errorText(error));
      return;
    }
    store.patch({ quickActionsOpen: false });
    await tessal.scanWindows();
    core.showToast('success', 'Command sent', `${window.executable} accepted the window command.`);
  };

  /** Controller B right after a switch: puts that window away again while it is still in front. */
  const minimizeSwitchedWindow = async () => {
    const { window } = store.get().armedMinimize;
    store.patch({ armedMinimize: { armed: false, window: null } });
    if (!window || isGameClient(window)) return;
    let minimized: boolean;
    try {
      minimized = (await invokeCommand<boolean>('minimize_target_if_foreground', { hwnd: window.hwnd })) === true;
    } catch (error) {
      core.showToast('warning', 'Controller minimize unavailable', errorText(error));
      return;
    }
    if (!minimized) return;
    await tessal.scanWindows();
    store.patch({ launcherCategory: 'windows' });
    navigation.changeWindowMode('orbit');
  };

  const setTessalFilter = (filter: TessalFilter) => {
    store.patch({ tessalSearch: '', selectedHwnd: '', tessalFilter: filter });
  };

  /** The controller's triggers step through the filters in a ring; an unknown filter counts as "all". */
  const cycleTessalFilter = (step: number) => {
    const index = Math.max(0, tessalFilterOrder.indexOf(store.get().tessalFilter));
    const count = tessalFilterOrder.length;
    setTessalFilter(tessalFilterOrder[(((index + step) % count) + count) % count]);
  };

  const openAdvancedGuide = () => {
    store.patch({ previewStates: {} });
    invokeCommand('clear_previews').catch(() => {});
    store.patch({ advancedGuideOpen: true });
  };

  /**
   * The wheel over the tessal view: one selection step per burst. Installed as a native capture
   * listener that is not passive, so it can keep the page from scrolling and the cards from
   * seeing the event.
   */
  const handleTessalWheel = (event: WheelEvent) => {
    const target = event.target;
    if (target instanceof Element && target.closest('button, input, .modal-backdrop')) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (refs.wheelLocked || Math.abs(event.deltaY) < wheelMinimumDelta) return;
    refs.backGuardUntil = now() + wheelBackGuardMs;
    core.traceInput('mouse', 'advanced-wheel');
    refs.wheelLocked = true;
    tessal.stepTessalSelection(event.deltaY > 0 ? 1 : -1);
    window.setTimeout(() => {
      refs.wheelLocked = false;
    }, wheelLockMs);
  };

  /** A card pressed with the pointer becomes the selection. */
  const selectTessalCard = (window: WindowEntry) => {
    core.traceInput('mouse', 'advanced-pointer-select');
    store.patch({ selectedHwnd: window.hwnd });
    core.sound('navigate');
  };

  return {
    selectedTessalIndex,
    toggleFavoriteWindow,
    hideSelectedWindow,
    sendWindowCommand,
    minimizeSwitchedWindow,
    setTessalFilter,
    cycleTessalFilter,
    openAdvancedGuide,
    handleTessalWheel,
    selectTessalCard,
  };
}
