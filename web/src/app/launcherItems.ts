// The launcher's entries for one category, built from the windows, the installed-app catalogue
// and the settings. Pure: the store memoises it on exactly these inputs.
import { lastPathPart, samePath, windowPath } from '../bridge/paths';
import type { AppSettings } from '../settings/defaults';
import type { QuickAccessEntry, QuickAccessResult, WindowEntry } from '../types';
import { appBadge, isGameLike, isMediaLike, rankApps } from './appRanking';

export interface LauncherItem {
  key: string;
  kind: 'category' | 'action' | 'window' | 'application' | 'file' | 'folder' | 'workspace';
  title: string;
  subtitle?: string;
  iconDataUrl?: string;
  path?: string;
  hwnd?: string;
  category?: string;
  action?: 'add' | 'settings' | 'wallpaper' | 'lockscreen';
  workspaceId?: string;
}

export interface LauncherInput {
  launcherCategory: string;
  launcherSearch: string;
  windows: WindowEntry[];
  quickAccess: QuickAccessResult;
  fortniteRunning: boolean;
  settings: Pick<AppSettings, 'hiddenApps' | 'favoriteApps' | 'favoriteFiles' | 'favoriteFolders' | 'workspaces'>;
}

export const logoPath = '/branding/zorvane-logo.png';
const gamePath = 'com.epicgames.launcher://apps/Fortnite?action=launch&silent=true';

const app = (key: string, title: string, subtitle: string, path: string): LauncherItem => ({ key, kind: 'application', title, subtitle, path });

export const webShortcuts: readonly LauncherItem[] = [
  app('web:google', 'Google', 'Search the web', 'https://www.google.com/'),
  app('web:youtube', 'YouTube', 'Open YouTube', 'https://www.youtube.com/'),
];
export const mediaWebShortcuts: readonly LauncherItem[] = [
  app('media:youtube-music', 'YouTube Music', 'Music on the web', 'https://music.youtube.com/'),
  app('media:soundcloud', 'SoundCloud', 'Music on the web', 'https://soundcloud.com/'),
];
export const gameShortcuts: readonly LauncherItem[] = [app('game:fortnite', 'Fortnite', 'Launch through Epic Games', gamePath)];
export const systemShortcuts: readonly LauncherItem[] = [
  app('system:background', 'Desktop Background', 'Wallpaper and picture', 'ms-settings:personalization-background'),
  app('system:lock-screen', 'Lock Screen', 'Lock-screen picture', 'ms-settings:lockscreen'),
  app('system:sound', 'Sound', 'Output, input, and devices', 'ms-settings:sound'),
  app('system:volume-mixer', 'Volume Mixer', 'Volume for each app', 'ms-settings:apps-volume'),
  app('system:display', 'Display', 'Resolution, HDR, and scale', 'ms-settings:display'),
  app('system:bluetooth', 'Bluetooth', 'Controllers and devices', 'ms-settings:bluetooth'),
  app('system:wifi', 'Wi-Fi', 'Wireless network', 'ms-settings:network-wifi'),
  app('system:notifications', 'Notifications', 'Alerts and do not disturb', 'ms-settings:notifications'),
  app('system:explorer', 'File Explorer', 'Browse this PC', 'explorer.exe'),
  app('system:settings', 'Windows Settings', 'Windows configuration', 'ms-settings:'),
  app('system:task-manager', 'Task Manager', 'Processes and performance', 'taskmgr.exe'),
  app('system:control-panel', 'Control Panel', 'Classic Windows tools', 'control.exe'),
  app('system:terminal', 'Windows Terminal', 'Command line', 'wt.exe'),
  app('system:snipping-tool', 'Snipping Tool', 'Capture part of the screen', 'ms-screenclip:'),
];

/** The short name of a pinned target: a website's host, else the file name without its extension. */
export function displayNameForTarget(target: string): string {
  try {
    const url = new URL(target);
    if (url.protocol === 'http:' || url.protocol === 'https:') return url.hostname.replace(/^www\./i, '');
  } catch {
    // Not an address: fall through to the file name.
  }
  return (lastPathPart(target) || target).replace(/\.(exe|lnk|url)$/i, '');
}

const plural = (count: number, word: string) => `${count} ${word}${count === 1 ? '' : 's'}`;
const isGameClient = (window: WindowEntry) => window.executable.toLowerCase().includes('fortniteclient');
const isWebAddress = (text: string) => /^https?:\/\//i.test(text);
const icon = (url: string | null | undefined) => (url ? { iconDataUrl: url } : {});

const category = (name: string, title: string, subtitle: string): LauncherItem => ({
  key: `category:${name}`,
  kind: 'category',
  category: name,
  title,
  subtitle,
});

/** Entries by a lower-cased name; a later entry over an earlier group's takes its place. */
class OrderedEntries {
  private entries = new Map<string, { item: LauncherItem; group: number }>();
  private repeats: LauncherItem[][] = [];
  add(name: string, item: LauncherItem, group: number, replaceSameGroup = true): void {
    const held = this.entries.get(name);
    if (held && (held.group !== group || replaceSameGroup)) {
      this.entries.set(name, { item, group });
      return;
    }
    if (held) {
      // Two of one group that differ only in letter case are both the user's: keep both.
      (this.repeats[this.order(name)] ??= []).push(item);
      return;
    }
    this.entries.set(name, { item, group });
  }
  private order(name: string): number {
    return [...this.entries.keys()].indexOf(name);
  }
  values(): LauncherItem[] {
    return [...this.entries.values()].flatMap((entry, index) => [entry.item, ...(this.repeats[index] ?? [])]);
  }
}

function filtered(items: LauncherItem[], search: string): LauncherItem[] {
  const q = search.trim().toLowerCase();
  if (q === '') return items;
  return items.filter((item) => `${item.title} ${item.subtitle ?? ''} ${item.path ?? ''}`.toLowerCase().includes(q));
}

/** Item keys must be distinct for the wheel; a repeated one gets a numbered suffix. */
function distinctKeys(items: LauncherItem[]): LauncherItem[] {
  const seen = new Map<string, number>();
  return items.map((item) => {
    const count = seen.get(item.key) ?? 0;
    seen.set(item.key, count + 1);
    return count === 0 ? item : { ...item, key: `${item.key}#${count + 1}` };
  });
}

function pinnedEntry(prefix: 'file' | 'folder', path: string): LauncherItem {
  return {
    key: `${prefix}:${path.toLowerCase()}`,
    kind: prefix,
    title: lastPathPart(path) || path,
    subtitle: prefix === 'file' ? 'Pinned file' : 'Pinned folder',
    path,
  };
}

function catalogueEntry(entry: QuickAccessEntry, kind: 'application' | 'folder', subtitle: string): LauncherItem {
  return { key: entry.key, kind, title: entry.title, subtitle, ...icon(entry.iconDataUrl), path: entry.path };
}

export function buildLauncherItems(input: LauncherInput): LauncherItem[] {
  const { settings, launcherCategory: current } = input;
  const matches = (value: string, list: readonly string[]) => list.some((entry) => samePath(entry, value));
  const visible = input.windows.filter((window) => !matches(windowPath(window), settings.hiddenApps));
  const ranked = rankApps(input.quickAccess.apps, visible, settings.favoriteApps);
  const games = ranked.filter((entry) => isGameLike(entry.title, entry.path));
  const media = ranked.filter((entry) => isMediaLike(entry.title, entry.path));
  const launcherApp = ranked.find((entry) => entry.title.toLowerCase().includes('epic games launcher'));
  const gameWindow = visible.find(isGameClient);

  const quickItem = (): LauncherItem => ({
    key: 'quick:fortnite',
    kind: gameWindow ? 'window' : 'application',
    title: 'Fortnite',
    subtitle: !input.fortniteRunning
      ? 'CLOSED · launch with Epic'
      : gameWindow
        ? 'RUNNING · switch now'
        : 'RUNNING · game detected',
    ...icon(gameWindow?.iconDataUrl ?? launcherApp?.iconDataUrl),
    path: gamePath,
    ...(gameWindow ? { hwnd: gameWindow.hwnd } : {}),
  });

  const folderEntries = () => {
    const map = new OrderedEntries();
    for (const entry of input.quickAccess.folders) map.add(entry.path.toLowerCase(), catalogueEntry(entry, 'folder', 'Folder'), 0);
    for (const path of settings.favoriteFolders) map.add(path.toLowerCase(), pinnedEntry('folder', path), 1, false);
    return map.values();
  };
  const fileEntries = () => settings.favoriteFiles.map((path) => pinnedEntry('file', path));

  const byTitle = (builtIn: readonly LauncherItem[], apps: QuickAccessEntry[], subtitle: string) => {
    const map = new OrderedEntries();
    for (const item of builtIn) map.add(item.title.toLowerCase(), item, 0);
    for (const entry of apps) map.add(entry.title.toLowerCase(), catalogueEntry(entry, 'application', subtitle), 1);
    return map.values();
  };

  let list: LauncherItem[];
  switch (current) {
    case 'home': {
      const appCount = input.quickAccess.apps.length;
      return [
        category('windows', 'Open Apps', 'Running + minimized windows'),
        quickItem(),
        category('games', 'Games', games.length > 0 ? `${plural(games.length, 'game')} + launchers` : 'Fortnite + game launchers'),
        category('apps', 'Apps', appCount > 0 ? `${appCount} installed apps` : 'Loading Windows apps'),
        category('media', 'Music & Media', media.length > 0 ? plural(media.length, 'media app') : 'Music + media shortcuts'),
        category('system', 'PC Controls', 'Volume · mute · Windows tools'),
        category('wallpaper', 'Wallpaper', 'Desktop or lock-screen picture'),
        category('web', 'Web', 'Google + YouTube + sites'),
        category('favorites', 'Favorites', 'Your pinned items'),
        category('folders', 'Folders', 'Fast Explorer access'),
        category('workspaces', 'Workspaces', 'Launch app groups'),
        category('files', 'Files', 'Pinned documents'),
        { key: 'action:add', kind: 'action', action: 'add', title: 'Add', subtitle: 'App, file, or folder' },
        { key: 'action:settings', kind: 'action', action: 'settings', title: 'Settings', subtitle: 'Hotkey and launcher' },
      ];
    }
    case 'wallpaper':
      return [
        { key: 'wallpaper:desktop', kind: 'action', action: 'wallpaper', title: 'Desktop Image', subtitle: 'Change desktop background' },
        { key: 'wallpaper:lockscreen', kind: 'action', action: 'lockscreen', title: 'Lock Screen Image', subtitle: 'Change Windows lock screen' },
      ];
    case 'windows':
      list = [
        quickItem(),
        ...visible
          .filter((window) => !isGameClient(window))
          .map(
            (window): LauncherItem => ({
              key: `window:${window.hwnd}`,
              kind: 'window',
              title: window.title,
              subtitle: window.minimized ? `${window.executable} · minimized` : window.executable,
              ...icon(window.iconDataUrl),
              hwnd: window.hwnd,
              path: window.processPath,
            }),
          ),
      ];
      break;
    case 'apps':
      list = ranked.map((entry) => catalogueEntry(entry, 'application', appBadge(entry, visible, settings.favoriteApps)));
      break;
    case 'games':
      list = byTitle([{ ...gameShortcuts[0], ...icon(launcherApp?.iconDataUrl) }], games, 'Game or launcher');
      break;
    case 'media':
      list = byTitle(mediaWebShortcuts, media, 'Music or media');
      break;
    case 'web': {
      const map = new OrderedEntries();
      for (const item of webShortcuts) map.add(item.path!.toLowerCase(), item, 0);
      for (const address of settings.favoriteApps.filter(isWebAddress)) {
        const entry: LauncherItem = {
          key: `web:${address.toLowerCase()}`,
          kind: 'application',
          title: displayNameForTarget(address),
          subtitle: 'Pinned website',
          path: address,
        };
        map.add(address.toLowerCase(), entry, 1, false);
      }
      list = map.values();
      break;
    }
    case 'system':
      list = [...systemShortcuts];
      break;
    case 'workspaces':
      list = settings.workspaces.map((workspace) => ({
        key: `workspace:${workspace.id}`,
        kind: 'workspace',
        title: workspace.name,
        subtitle: plural(workspace.apps.length, 'app'),
        iconDataUrl: logoPath,
        workspaceId: workspace.id,
      }));
      break;
    case 'files':
      list = fileEntries();
      break;
    case 'folders':
      list = folderEntries();
      break;
    case 'favorites':
      list = [
        ...settings.favoriteApps.map((path): LauncherItem => {
          const running = visible.find((window) => samePath(windowPath(window), path));
          const catalogued = input.quickAccess.apps.find((entry) => samePath(entry.path, path));
          return {
            key: `favorite:${path.toLowerCase()}`,
            kind: running ? 'window' : 'application',
            title: running?.title ?? catalogued?.title ?? displayNameForTarget(path),
            subtitle: running ? 'Running · click to switch' : 'Pinned application',
            ...icon(running?.iconDataUrl ?? catalogued?.iconDataUrl),
            ...(running ? { hwnd: running.hwnd } : {}),
            path,
          };
        }),
        ...fileEntries(),
        ...folderEntries().filter((item) => matches(item.path ?? '', settings.favoriteFolders)),
      ];
      break;
    default:
      return [];
  }
  return distinctKeys(filtered(list, input.launcherSearch));
}

/** True when both states give the same list, so the memoised one can be kept. */
export function launcherInputsEqual(a: LauncherInput, b: LauncherInput): boolean {
  return (
    a.launcherCategory === b.launcherCategory &&
    a.launcherSearch === b.launcherSearch &&
    a.windows === b.windows &&
    a.quickAccess === b.quickAccess &&
    a.fortniteRunning === b.fortniteRunning &&
    a.settings.hiddenApps === b.settings.hiddenApps &&
    a.settings.favoriteApps === b.settings.favoriteApps &&
    a.settings.favoriteFiles === b.settings.favoriteFiles &&
    a.settings.favoriteFolders === b.settings.favoriteFolders &&
    a.settings.workspaces === b.settings.workspaces
  );
}
