// The frame's own steps: the title bar's window commands and the Favorites screen's inline actions.
import { lastPathPart, samePath } from '../bridge/paths';
import { errorText } from '../app/errors';
import type { ToastTone } from '../app/types';
import type { AppSettings } from '../settings/defaults';
import type { WorkspaceApp } from '../types';

type Invoke = (command: string, args?: Record<string, unknown>) => Promise<unknown>;
type ShowToast = (tone: ToastTone, title: string, message: string) => void;
type UpdateSettings = (change: (settings: AppSettings) => AppSettings) => void;

export { lastPathPart };

export interface FavoriteLaunchDeps {
  launchApps: (apps: WorkspaceApp[]) => Promise<string[]>;
  showToast: ShowToast;
}

export async function launchFavorite(entry: string, deps: FavoriteLaunchDeps): Promise<void> {
  let failures: string[];
  try {
    failures = await deps.launchApps([{ executable: entry, arguments: [] }]);
  } catch (error) {
    // A launch command that fails outright is a failed command, not silence.
    deps.showToast('error', 'Launch failed', errorText(error));
    return;
  }
  if (failures.length > 0) {
    deps.showToast('warning', 'Launch failed', failures.join(' '));
    return;
  }
  deps.showToast('success', 'Application starting', lastPathPart(entry) || entry);
}

/** Drops every entry that names the same path, so differently cased copies go too. */
export function withoutPath(list: readonly string[], entry: string): string[] {
  return list.filter((item) => !samePath(item, entry));
}

/** Keeps the entry's dedicated shortcut: pinning the same path again brings it back. */
export function removeFavorite(entry: string, updateSettings: UpdateSettings): void {
  updateSettings((settings) => ({ ...settings, favoriteApps: withoutPath(settings.favoriteApps, entry) }));
}

export function unhideApp(entry: string, updateSettings: UpdateSettings): void {
  updateSettings((settings) => ({ ...settings, hiddenApps: withoutPath(settings.hiddenApps, entry) }));
}

/** The title bar's minimise: fire and forget, a failure is not reported. */
export function minimizeTessal(invoke: Invoke): void {
  void invoke('minimize_tessal').catch(() => {});
}

/**
 * The page treats the window as hidden at once; the native side catches up with "tessal-hidden".
 * When the hide fails the window is still shown, so the page takes its keys and the pad again.
 */
export function hideToTray(invoke: Invoke, setWindowVisible: (visible: boolean) => void): void {
  setWindowVisible(false);
  void invoke('hide_to_tray').catch(() => setWindowVisible(true));
}
