// How installed apps are ordered and labelled in the launcher: pure word tests on title and path.
import { samePath, windowPath } from '../bridge/paths';
import type { QuickAccessEntry, WindowEntry } from '../types';

type App = Pick<QuickAccessEntry, 'title' | 'path'>;

const gameWords = [
  'steam://',
  'battlenet://',
  'com.epicgames.launcher',
  'fortnite',
  'epic games',
  'battle.net',
  'steam',
  'xbox',
  'apex legends',
  'call of duty',
  'minecraft',
  'roblox',
  'valorant',
  'riot client',
  'ea app',
  'ubisoft connect',
];
const mediaWords = [
  'spotify',
  'soundcloud',
  'youtube music',
  'amazon music',
  'apple music',
  'windows media player',
  'media player',
  'music',
  'vlc',
  'foobar',
  'itunes',
  'audacity',
  'tidal',
  'pandora',
  'deezer',
  'winamp',
  'plex',
  'jellyfin',
];
const badgeHelpWords = ['help', 'manual', 'documentation', 'readme', 'release notes', 'support center', 'check for updates', 'uninstall', 'license'];
// The ranking pushes a few more maintenance entries down than the badge names as such.
const rankHelpWords = [...badgeHelpWords, 'update checker', 'uninstaller', 'website', 'browse extras', 'changelog'];
const everydayWords = [
  'brave',
  'chrome',
  'firefox',
  'microsoft edge',
  'discord',
  'chatgpt',
  'codex',
  'slack',
  'teams',
  'notion',
  'obs studio',
  'capcut',
  'davinci resolve',
  'premiere',
  'photoshop',
  'g hub',
  'streamlabs',
  'twitch',
];
const toolWords = ['application verifier', 'administrative tools', 'diagnostic', 'debug', 'sdk', 'developer tools', 'powershell ise'];

const hasWord = (title: string, path: string, words: readonly string[]) => {
  const text = `${title} ${path}`.toLowerCase();
  return words.some((word) => text.includes(word));
};

export const isGameLike = (title: string, path: string) => hasWord(title, path, gameWords);
export const isMediaLike = (title: string, path: string) => hasWord(title, path, mediaWords);

/** Lower-case ASCII letters and digits only, without one program extension. */
export function normalizeAppName(name: string): string {
  return name
    .toLowerCase()
    .replace(/\.(exe|lnk|url)$/, '')
    .replace(/[^a-z0-9]+/g, '');
}

// Every app is matched against every window, so each window's name is reduced once per list.
const windowNames = new WeakMap<WindowEntry, string>();
function windowName(window: WindowEntry): string {
  let name = windowNames.get(window);
  if (name === undefined) {
    name = normalizeAppName(window.executable);
    windowNames.set(window, name);
  }
  return name;
}

export function isAppRunning(app: App, windows: readonly WindowEntry[]): boolean {
  const a = normalizeAppName(app.title);
  return windows.some((window) => {
    const b = windowName(window);
    if (a.length >= 4 && b.length >= 4 && (a === b || a.includes(b) || b.includes(a))) return true;
    return samePath(app.path, windowPath(window));
  });
}

const isPinned = (app: App, favoriteApps: readonly string[]) => favoriteApps.some((entry) => samePath(entry, app.path));

export function appRankScore(app: App, windows: readonly WindowEntry[], favoriteApps: readonly string[]): number {
  if (isAppRunning(app, windows)) return 0;
  if (isPinned(app, favoriteApps)) return 10;
  if (hasWord(app.title, app.path, rankHelpWords)) return 90;
  if (isGameLike(app.title, app.path)) return 20;
  if (isMediaLike(app.title, app.path)) return 30;
  if (hasWord(app.title, app.path, everydayWords)) return 40;
  if (hasWord(app.title, app.path, toolWords)) return 80;
  return 50;
}

export function appBadge(app: App, windows: readonly WindowEntry[], favoriteApps: readonly string[]): string {
  if (isAppRunning(app, windows)) return 'RUNNING NOW';
  if (isPinned(app, favoriteApps)) return 'FAVORITE';
  if (isGameLike(app.title, app.path)) return 'GAME OR LAUNCHER';
  if (isMediaLike(app.title, app.path)) return 'MUSIC OR MEDIA';
  if (hasWord(app.title, app.path, badgeHelpWords)) return 'HELP OR MAINTENANCE';
  return 'INSTALLED APP';
}

const titleOrder = new Intl.Collator();

/** Every app by score, then title in the user's locale order; equal apps keep the catalogue order. */
export function rankApps<T extends App>(apps: readonly T[], windows: readonly WindowEntry[], favoriteApps: readonly string[]): T[] {
  const scored = apps.map((app) => ({ app, score: appRankScore(app, windows, favoriteApps) }));
  scored.sort((x, y) => x.score - y.score || titleOrder.compare(x.app.title, y.app.title));
  return scored.map((entry) => entry.app);
}
