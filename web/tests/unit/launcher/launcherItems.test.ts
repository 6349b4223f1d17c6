import { describe, expect, it } from 'vitest';
import { appBadge, appRankScore, isAppRunning, normalizeAppName, rankApps } from '../../../src/app/appRanking';
import { buildLauncherItems, displayNameForTarget, type LauncherInput } from '../../../src/app/launcherItems';
import { defaultSettings } from '../../../src/settings/defaults';
import type { QuickAccessEntry } from '../../../src/types';
import { windowEntry } from '../fixtures';

const app = (title: string, path = `C:\\Apps\\${title}.lnk`, iconDataUrl: string | null = null): QuickAccessEntry => ({
  key: `app:${title.toLowerCase()}`,
  title,
  path,
  kind: 'application',
  iconDataUrl,
});
const folder = (title: string, path: string): QuickAccessEntry => ({ key: `known:${title}`, title, path, kind: 'folder', iconDataUrl: 'data:f' });

function input(launcherCategory: string, extra: Partial<LauncherInput> = {}, settings: Partial<LauncherInput['settings']> = {}): LauncherInput {
  return {
    launcherCategory,
    launcherSearch: '',
    windows: [],
    quickAccess: { apps: [], folders: [] },
    fortniteRunning: false,
    ...extra,
    settings: { ...structuredClone(defaultSettings), ...settings },
  };
}
const keys = (list: { key: string }[]) => list.map((item) => item.key);
const subtitleOf = (list: { key: string; subtitle?: string }[], key: string) => list.find((item) => item.key === key)?.subtitle;

describe('home', () => {
  it('lists the fourteen entries, with counts and plurals from the catalogue', () => {
    const catalogue = { apps: [app('Steam'), app('Spotify'), app('Notepad')], folders: [] };
    const home = buildLauncherItems(input('home', { quickAccess: catalogue, launcherSearch: 'zzz' }));
    expect(keys(home)).toEqual([
      'category:windows',
      'quick:fortnite',
      'category:games',
      'category:apps',
      'category:media',
      'category:system',
      'category:wallpaper',
      'category:web',
      'category:favorites',
      'category:folders',
      'category:workspaces',
      'category:files',
      'action:add',
      'action:settings',
    ]);
    expect(subtitleOf(home, 'category:games')).toBe('1 game + launchers');
    expect(subtitleOf(home, 'category:apps')).toBe('3 installed apps');
    expect(subtitleOf(home, 'category:media')).toBe('1 media app');
    const two = buildLauncherItems(input('home', { quickAccess: { apps: [app('Steam'), app('Roblox'), app('VLC'), app('Tidal')], folders: [] } }));
    expect([subtitleOf(two, 'category:games'), subtitleOf(two, 'category:media')]).toEqual(['2 games + launchers', '2 media apps']);
    const none = buildLauncherItems(input('home'));
    expect([subtitleOf(none, 'category:games'), subtitleOf(none, 'category:apps'), subtitleOf(none, 'category:media')]).toEqual([
      'Fortnite + game launchers',
      'Loading Windows apps',
      'Music + media shortcuts',
    ]);
  });

  it.each([
    ['closed, whatever the list says', false, true, 'CLOSED · launch with Epic', 'window'],
    ['running with its window', true, true, 'RUNNING · switch now', 'window'],
    ['running without a window', true, false, 'RUNNING · game detected', 'application'],
  ])('the quick item: %s', (_label, running, withWindow, subtitle, kind) => {
    const game = windowEntry('9', { executable: 'FortniteClient-Win64-Shipping.exe', iconDataUrl: 'data:game' });
    const list = buildLauncherItems(input('windows', { fortniteRunning: running, windows: withWindow ? [windowEntry('1'), game] : [windowEntry('1')] }));
    expect(list[0]).toMatchObject({ key: 'quick:fortnite', subtitle, kind });
    expect(list[0].hwnd).toBe(withWindow ? '9' : undefined);
    // The game's own window is never listed a second time.
    expect(keys(list)).toEqual(['quick:fortnite', 'window:1']);
  });
});

describe('categories', () => {
  it('windows: minimised mark, hidden apps left out (also as the game window)', () => {
    const list = buildLauncherItems(
      input(
        'windows',
        { fortniteRunning: true, windows: [windowEntry('1', { minimized: true }), windowEntry('2'), windowEntry('9', { executable: 'FortniteClient.exe', processPath: 'C:\\Epic\\FortniteClient.exe' })] },
        { hiddenApps: ['c:\\apps\\APP2.EXE', 'C:\\Epic\\FortniteClient.exe'] },
      ),
    );
    expect(list.map((item) => [item.key, item.subtitle])).toEqual([
      ['quick:fortnite', 'RUNNING · game detected'],
      ['window:1', 'app1.exe · minimized'],
    ]);
  });

  it('games and media: an installed app replaces the built-in entry of its title in place', () => {
    const catalogue = { apps: [app('Roblox'), app('Fortnite', 'C:\\Games\\Fortnite.lnk'), app('youtube music')], folders: [] };
    const games = buildLauncherItems(input('games', { quickAccess: catalogue }));
    expect(games.map((item) => [item.title, item.subtitle])).toEqual([
      ['Fortnite', 'Game or launcher'],
      ['Roblox', 'Game or launcher'],
    ]);
    const media = buildLauncherItems(input('media', { quickAccess: catalogue }));
    expect(media.map((item) => [item.key, item.subtitle])).toEqual([
      ['app:youtube music', 'Music or media'],
      ['media:soundcloud', 'Music on the web'],
    ]);
  });

  it('web: a pinned address equal to a built-in one takes its place; other pinned sites follow', () => {
    const list = buildLauncherItems(input('web', {}, { favoriteApps: ['HTTPS://WWW.YOUTUBE.COM/', 'https://news.example.org/', 'C:\\x.exe'] }));
    expect(list.map((item) => [item.title, item.subtitle])).toEqual([
      ['Google', 'Search the web'],
      ['youtube.com', 'Pinned website'],
      ['news.example.org', 'Pinned website'],
    ]);
  });

  it('folders: a pinned folder replaces the catalogue folder of its path, without its icon', () => {
    const list = buildLauncherItems(input('folders', { quickAccess: { apps: [], folders: [folder('Downloads', 'C:\\Users\\u\\Downloads'), folder('Music', 'C:\\Users\\u\\Music')] } }, { favoriteFolders: ['c:\\users\\u\\downloads', 'D:\\Work\\'] }));
    expect(list.map((item) => [item.title, item.subtitle, item.iconDataUrl])).toEqual([
      ['downloads', 'Pinned folder', undefined],
      ['Music', 'Folder', 'data:f'],
      ['D:\\Work\\', 'Pinned folder', undefined],
    ]);
  });

  it('favorites: running windows, catalogue titles, pinned websites, files and pinned folders', () => {
    const list = buildLauncherItems(
      input(
        'favorites',
        { windows: [windowEntry('4', { title: 'Editor — notes.txt' })], quickAccess: { apps: [app('Paint', 'C:\\Paint.exe')], folders: [] } },
        { favoriteApps: ['C:\\Apps\\app4.exe', 'c:\\paint.exe', 'https://www.example.com/', 'C:\\Tools\\Gone.exe'], favoriteFiles: ['C:\\Docs\\plan.pdf'], favoriteFolders: ['D:\\Data'] },
      ),
    );
    expect(list.map((item) => [item.kind, item.title, item.subtitle, item.hwnd])).toEqual([
      ['window', 'Editor — notes.txt', 'Running · click to switch', '4'],
      ['application', 'Paint', 'Pinned application', undefined],
      ['application', 'example.com', 'Pinned application', undefined],
      ['application', 'Gone', 'Pinned application', undefined],
      ['file', 'plan.pdf', 'Pinned file', undefined],
      ['folder', 'Data', 'Pinned folder', undefined],
    ]);
  });

  it('workspaces and wallpaper', () => {
    const workspaces = [
      { id: 'a', name: 'Solo', apps: [{ executable: 'x.exe', arguments: [] }], shortcut: null },
      { id: 'b', name: 'Empty', apps: [], shortcut: null },
    ];
    expect(buildLauncherItems(input('workspaces', {}, { workspaces })).map((item) => [item.key, item.subtitle, item.workspaceId])).toEqual([
      ['workspace:a', '1 app', 'a'],
      ['workspace:b', '0 apps', 'b'],
    ]);
    expect(keys(buildLauncherItems(input('wallpaper', { launcherSearch: 'zzz' })))).toEqual(['wallpaper:desktop', 'wallpaper:lockscreen']);
    expect(buildLauncherItems(input('nowhere'))).toEqual([]);
  });

  it('the search keeps entries whose title, subtitle or path holds the trimmed text in any case', () => {
    const catalogue = { apps: [app('Google Chrome'), app('Notepad', 'C:\\chrome-tools\\np.exe'), app('Paint')], folders: [] };
    const apps = (search: string, windows = [] as ReturnType<typeof windowEntry>[]) =>
      buildLauncherItems(input('apps', { quickAccess: catalogue, launcherSearch: search, windows })).map((item) => item.title);
    expect(apps('  CHROME ')).toEqual(['Google Chrome', 'Notepad']);
    expect(apps('   ')).toHaveLength(3);
    // The badge is the subtitle in "apps", so it is searched too.
    expect(apps('running now', [windowEntry('1', { executable: 'mspaint.exe', processPath: 'C:\\Apps\\Paint.lnk' })])).toEqual(['Paint']);
  });

  it('keeps two imported paths that differ only in non-ASCII case, under distinct keys', () => {
    const list = buildLauncherItems(input('files', {}, { favoriteFiles: ['C:\\Ünterlagen\\a.txt', 'C:\\ünterlagen\\a.txt'] }));
    expect(list).toHaveLength(2);
    expect(new Set(keys(list)).size).toBe(2);
    const folders = buildLauncherItems(input('favorites', {}, { favoriteFolders: ['D:\\Éa', 'D:\\éa'] }));
    expect(folders).toHaveLength(2);
    expect(new Set(keys(folders)).size).toBe(2);
  });
});

describe('displayNameForTarget', () => {
  it.each([
    ['https://WWW.Example.com/path', 'example.com'],
    ['http://music.example.org', 'music.example.org'],
    ['C:\\Tools\\Editor.EXE', 'Editor'],
    ['Editor.lnk.exe', 'Editor.lnk'],
    ['D:/games/Launcher.url', 'Launcher'],
    ['C:\\Tools\\', 'C:\\Tools\\'],
    ['ftp://files.example.com/a.exe', 'a'],
    ['ms-settings:display', 'ms-settings:display'],
  ])('%s -> %s', (target, name) => expect(displayNameForTarget(target)).toBe(name));
});

describe('ranking and badges', () => {
  const running = [windowEntry('1', { executable: 'Code.exe', processPath: 'C:\\VS\\Code.exe' }), windowEntry('2', { executable: 'Zoom.exe' }), windowEntry('3', { executable: 'go.exe' })];
  it.each([
    ['Uninstall Tool', 'C:\\u.exe', running.slice(0, 1), [], 90, 'HELP OR MAINTENANCE'],
    ['Visual Studio Code', 'C:\\Start\\vscode.lnk', running, [], 0, 'RUNNING NOW'],
    ['Uninstall Helper', 'C:\\VS\\Code.exe', running, [], 0, 'RUNNING NOW'],
    ['Uninstall Helper', 'C:\\uh.exe', [], ['c:\\UH.EXE'], 10, 'FAVORITE'],
    ['Steam Support Center', 'C:\\s.url', [], [], 90, 'GAME OR LAUNCHER'],
    ['Changelog', 'C:\\c.txt', [], [], 90, 'INSTALLED APP'],
    ['Company Website', 'C:\\w.url', [], [], 90, 'INSTALLED APP'],
    ['Helpdesk', 'C:\\h.exe', [], [], 90, 'HELP OR MAINTENANCE'],
    ['TeamSpeak', 'C:\\t.exe', [], [], 40, 'INSTALLED APP'],
    ['Anything', 'steam://run/1', [], [], 20, 'GAME OR LAUNCHER'],
    ['Winamp', 'C:\\w.exe', [], [], 30, 'MUSIC OR MEDIA'],
    ['Windows SDK Tools', 'C:\\sdk.exe', [], [], 80, 'INSTALLED APP'],
    ['Zoom', 'C:\\z.lnk', running, [], 0, 'RUNNING NOW'],
    ['Go', 'C:\\go.lnk', running, [], 50, 'INSTALLED APP'],
  ])('%s at %s', (title, path, windows, favorites, score, badge) => {
    expect(appRankScore({ title, path }, windows, favorites)).toBe(score);
    expect(appBadge({ title, path }, windows, favorites)).toBe(badge);
  });

  it('normalises names and matches short names only by path', () => {
    expect([normalizeAppName('Notepad++.exe'), normalizeAppName('Café.lnk'), normalizeAppName('A.exe.url')]).toEqual(['notepad', 'caf', 'aexe']);
    expect(isAppRunning({ title: 'Go', path: 'C:\\go.exe' }, [windowEntry('3', { executable: 'go.exe', processPath: 'C:\\GO.EXE' })])).toBe(true);
  });

  it('sorts by score, then title in locale order, keeping the catalogue order of equals', () => {
    const apps = [app('beta'), app('Alpha'), app('Uninstall Alpha'), app('Steam'), app('alpha', 'C:\\other.lnk')];
    expect(rankApps(apps, [], []).map((entry) => `${entry.title}@${entry.path}`)).toEqual([
      'Steam@C:\\Apps\\Steam.lnk',
      'alpha@C:\\other.lnk',
      'Alpha@C:\\Apps\\Alpha.lnk',
      'beta@C:\\Apps\\beta.lnk',
      'Uninstall Alpha@C:\\Apps\\Uninstall Alpha.lnk',
    ]);
  });
});
