// The App's operations behind the radial launcher: categories, steps, activation, adding and
// pinning, master audio and background images.
import { invokeCommand, launchApps, pickApplication, pickBackgroundImage, pickFile, pickFolder } from '../bridge/commands';
import { lastPathPart, samePath } from '../bridge/paths';
import type { AppSettings } from '../settings/defaults';
import type { SystemAudioState } from '../types';
import type { AppContext } from './context';
import type { Core } from './core';
import { errorText } from './errors';
import { displayNameForTarget, type LauncherItem } from './launcherItems';
import type { Navigation } from './navigation';
import type { Tessal } from './tessal';
import type { KeyboardTarget } from './types';

export const volumeDelayMs = 80;
type FavoriteList = 'favoriteApps' | 'favoriteFiles' | 'favoriteFolders';
type WallpaperTarget = 'desktop' | 'lockscreen';

const isGameClient = (executable: string) => executable.toLowerCase().includes('fortniteclient');

/** A website address that the launcher stores, or the reason it cannot. */
export function normaliseWebsite(text: string): string {
  const trimmed = text.trim();
  const withScheme = /^[a-z][a-z0-9+.-]*:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
  const url = new URL(withScheme);
  if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new Error('Only http and https websites are supported.');
  return url.href;
}

export function createLauncherActions({ store, refs }: AppContext, core: Core, navigation: Navigation, tessal: Tessal) {
  const { showToast, sound } = core;
  const items = () => store.launcherItems();

  /** Adds a path at the end unless an equal one is already listed. */
  const addFavorite = (list: FavoriteList, path: string) => {
    store.patch((state) => {
      if (state.settings[list].some((entry) => samePath(entry, path))) return {};
      const settings: AppSettings = { ...state.settings, [list]: [...state.settings[list], path] };
      return { settings };
    });
  };

  const openCategory = (category: string) => {
    if (category !== store.get().launcherCategory) navigation.pushHistory();
    store.patch({ launcherSearch: '', launcherCategory: category, launcherIndex: 0 });
    if (category === 'windows') void tessal.scanWindows();
    sound('toggle');
  };

  const stepLauncher = (step: number) => {
    const count = items().length;
    if (count === 0) return;
    store.patch((state) => ({ launcherIndex: (state.launcherIndex + step + count) % count }));
    sound('navigate');
  };

  const expandLauncher = () => {
    openCategory('windows');
    navigation.changeWindowMode('orbit');
  };

  /** The "add" entry opens the launcher's own add menu; the launcher watches this count. */
  const requestAddMenu = () => store.patch((state) => ({ addMenuRequests: state.addMenuRequests + 1 }));

  const openEntry = async (item: LauncherItem): Promise<boolean> => {
    if (item.hwnd) {
      const window = store.get().windows.find((entry) => entry.hwnd === item.hwnd);
      store.patch({
        armedMinimize: window && !isGameClient(window.executable) ? { armed: true, window } : { armed: false, window: null },
        ...(window ? { selectedHwnd: window.hwnd } : {}),
      });
      await invokeCommand('activate_window', { hwnd: item.hwnd });
      return true;
    }
    if (item.workspaceId) {
      const workspace = store.get().settings.workspaces.find((entry) => entry.id === item.workspaceId);
      if (!workspace) return false;
      const failures = await launchApps(workspace.apps);
      if (failures.length > 0) showToast('warning', 'Workspace partially launched', failures.join(' '));
      if (store.get().settings.dockPersistent) navigation.collapseToTrigger();
      else {
        store.patch({ windowVisible: false });
        invokeCommand('hide_to_tray').catch(() => {});
      }
      return true;
    }
    if (item.path) {
      await invokeCommand('open_quick_path', { path: item.path });
      return true;
    }
    return false;
  };

  const activateLauncherItem = async (index?: number) => {
    const item = items()[index ?? store.get().launcherIndex];
    if (!item) return;
    if (item.category) return openCategory(item.category);
    if (item.action === 'settings') return navigation.showView('settings');
    if (item.action === 'wallpaper') return chooseBackgroundImage('desktop');
    if (item.action === 'lockscreen') return chooseBackgroundImage('lockscreen');
    if (item.action === 'add') return requestAddMenu();
    sound('confirm');
    try {
      if (!(await openEntry(item))) return;
    } catch (error) {
      showToast('error', 'Quick access failed', errorText(error));
      if (item.hwnd) await tessal.scanWindows();
      return;
    }
    // The native side has collapsed or hidden the Tessal; the page follows without a command.
    store.patch((state) => ({
      windowMode: 'compact',
      windowVisible: state.settings.dockPersistent && !state.settings.triggerHidden,
      launcherCategory: 'home',
    }));
  };

  const openQuickActionsForItem = (index?: number) => {
    const hwnd = items()[index ?? store.get().launcherIndex]?.hwnd;
    if (hwnd) tessal.openQuickActionsFor(hwnd);
  };

  const openOnScreenKeyboard = (target: KeyboardTarget) => {
    if (target === 'launcher' && store.get().launcherCategory === 'home') openCategory('apps');
    store.patch({ keyboardTarget: target });
  };

  const editKeyboardText = (edit: (text: string) => string) => {
    const target = store.get().keyboardTarget;
    if (target === 'tessal') store.patch((state) => ({ tessalSearch: edit(state.tessalSearch) }));
    else if (target === 'launcher') store.patch((state) => ({ launcherSearch: edit(state.launcherSearch) }));
  };
  const setKeyboardText = (text: string) => editKeyboardText(() => text);
  const keyboardBackspace = () => editKeyboardText((text) => text.slice(0, -1));
  const keyboardSpace = () => editKeyboardText((text) => `${text} `);

  const pinApplication = async () => {
    const path = await pickApplication();
    if (!path) return;
    addFavorite('favoriteApps', path);
    store.patch({ launcherIndex: 0 });
    showToast('success', 'Application pinned', `${lastPathPart(path) || path} was added to the kalvero.`);
  };

  /** Adding lands on the favourites directly: no history entry, no sound, the search kept. */
  const showFavorites = () => store.patch({ launcherCategory: 'favorites', launcherIndex: 0 });

  const addQuickAccess = async (kind: 'application' | 'file' | 'folder') => {
    const pick = kind === 'application' ? pickApplication : kind === 'file' ? pickFile : pickFolder;
    const path = await pick();
    if (!path) return;
    addFavorite(kind === 'application' ? 'favoriteApps' : kind === 'file' ? 'favoriteFiles' : 'favoriteFolders', path);
    showFavorites();
    showToast('success', 'Quick access added', `${lastPathPart(path) || path} is now on your Zorvane wheel.`);
  };

  const addWebsite = (text: string) => {
    let address: string;
    try {
      address = normaliseWebsite(text);
    } catch (error) {
      const message = error instanceof Error && error.message !== '' ? error.message : 'Enter a valid website address.';
      showToast('warning', 'Website not added', message);
      return;
    }
    addFavorite('favoriteApps', address);
    showFavorites();
    showToast('success', 'Website added', `${displayNameForTarget(address)} is now on your Zorvane wheel.`);
  };

  const pinItem = (item: LauncherItem) => {
    if (!item.path) return;
    addFavorite(item.kind === 'file' ? 'favoriteFiles' : item.kind === 'folder' ? 'favoriteFolders' : 'favoriteApps', item.path);
    showToast('success', 'Pinned to Favorites', `${item.title} is now on your Favorites ring.`);
  };

  const revealItem = async (item: LauncherItem) => {
    if (!item.path) return;
    try {
      await invokeCommand('reveal_quick_path', { path: item.path });
    } catch (error) {
      showToast('warning', 'File location unavailable', errorText(error));
    }
  };

  const cancelVolumeRequest = () => {
    if (refs.volumeTimer !== null) window.clearTimeout(refs.volumeTimer);
    refs.volumeTimer = null;
  };

  /** The level shows at once; the command goes out once the slider has rested for 80 ms. */
  const setVolume = (value: number) => {
    const level = Math.min(100, Math.max(0, Math.floor(value + 0.5)));
    store.patch((state) => ({ systemAudio: { level, muted: level > 0 ? false : (state.systemAudio?.muted ?? false) } }));
    cancelVolumeRequest();
    refs.volumeTimer = window.setTimeout(() => {
      refs.volumeTimer = null;
      invokeCommand<SystemAudioState>('set_system_volume', { level }).then(
        (systemAudio) => store.patch({ systemAudio }),
        (error) => showToast('error', 'Volume did not change', errorText(error)),
      );
    }, volumeDelayMs);
  };

  const setMuted = async (muted: boolean) => {
    cancelVolumeRequest();
    store.patch((state) => (state.systemAudio ? { systemAudio: { ...state.systemAudio, muted } } : {}));
    try {
      const systemAudio = await invokeCommand<SystemAudioState>('set_system_muted', { muted });
      store.patch({ systemAudio });
    } catch (error) {
      showToast('error', 'Mute did not change', errorText(error));
    }
  };

  async function chooseBackgroundImage(target: WallpaperTarget) {
    const path = await pickBackgroundImage();
    if (!path) return;
    const desktop = target === 'desktop';
    store.patch({ wallpaperBusy: true });
    try {
      const applied = await invokeCommand<string>(desktop ? 'set_desktop_wallpaper' : 'set_lock_screen_wallpaper', { path });
      const name = lastPathPart(String(applied ?? '')) || 'Your image';
      showToast(
        'success',
        desktop ? 'Desktop background changed' : 'Lock screen changed',
        `${name} is now your ${desktop ? 'desktop background' : 'lock-screen background'}.`,
      );
    } catch (error) {
      showToast('error', desktop ? 'Desktop did not change' : 'Lock screen did not change', errorText(error));
    } finally {
      store.patch({ wallpaperBusy: false });
    }
  }

  return {
    openCategory,
    stepLauncher,
    expandLauncher,
    activateLauncherItem,
    openQuickActionsForItem,
    openOnScreenKeyboard,
    setKeyboardText,
    keyboardBackspace,
    keyboardSpace,
    pinApplication,
    addQuickAccess,
    addWebsite,
    pinItem,
    revealItem,
    setVolume,
    setMuted,
    chooseBackgroundImage,
  };
}
