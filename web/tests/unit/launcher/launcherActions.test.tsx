import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AppModel } from '../../../src/app/useAppModel';
import { defaultSettings, type AppSettings } from '../../../src/settings/defaults';
import { fail, FakeShell } from '../fakeShell';
import { windowEntry, windowList } from '../fixtures';
import { renderApp, settle } from '../renderApp';

const seen = (extra: Partial<AppSettings> = {}): AppSettings => ({ ...structuredClone(defaultSettings), tutorialSeen: true, ...extra });
const toasts = (app: () => AppModel) => app().state.toasts.map((toast) => [toast.tone, toast.title, toast.message]);
const game = windowEntry('9', { executable: 'FortniteClient-Win64-Shipping.exe' });

async function orbit(shell: FakeShell, category = 'windows') {
  const rendered = await renderApp(shell);
  await rendered.run((model) => model.scanWindows());
  await rendered.set({ windowMode: 'orbit', windowVisible: true, launcherCategory: category, launcherIndex: 0 });
  shell.calls = [];
  return rendered;
}
// The tessal view's live-preview loop clears the thumbnails whenever its inputs change.
const sent = (shell: FakeShell) =>
  shell.calls.filter((call) => !['save_settings', 'list_windows', 'get_system_audio', 'clear_previews'].includes(call.command));

afterEach(() => vi.useRealTimers());

describe('activateLauncherItem', () => {
  it.each([
    ['a window', '1', { armed: true }, '1'],
    ['the game through the quick item', '9', { armed: false, window: null }, '9'],
  ])('switches to %s and mirrors the native collapse', async (_label, hwnd, armed, selected) => {
    const shell = new FakeShell({ list_windows: { ...windowList(windowEntry('1'), game), fortniteRunning: true }, get_settings: seen({ dockPersistent: true }) });
    const { app, run } = await orbit(shell);
    const index = app().launcherItems.findIndex((item) => item.hwnd === hwnd);
    await run((model) => model.activateLauncherItem(index));
    expect(sent(shell)).toEqual([{ command: 'activate_window', args: { hwnd } }]);
    expect(app().state.armedMinimize).toMatchObject(armed);
    expect(app().state).toMatchObject({ selectedHwnd: selected, windowMode: 'compact', windowVisible: true, launcherCategory: 'home' });
  });

  it('a failed switch keeps mode, category and search, and rescans so a closed window goes', async () => {
    const shell = new FakeShell({ list_windows: windowList(windowEntry('1'), windowEntry('2')), activate_window: fail('The window no longer exists.') });
    const { app, run, set } = await orbit(shell);
    await set({ launcherSearch: 'app' });
    shell.reply('list_windows', windowList(windowEntry('2')));
    await run((model) => model.activateLauncherItem(1));
    expect(toasts(app)).toContainEqual(['error', 'Quick access failed', 'The window no longer exists.']);
    expect(shell.commands()).toContain('list_windows');
    expect(app().state).toMatchObject({ windowMode: 'orbit', launcherCategory: 'windows', launcherSearch: 'app' });
    expect(app().launcherItems.map((item) => item.key)).toEqual(['quick:fortnite', 'window:2']);
  });

  it.each([
    [true, [{ command: 'launch_workspace', args: { apps: [{ executable: 'a.exe', arguments: [] }, { executable: 'b.exe', arguments: [] }] } }, { command: 'collapse_dock', args: {} }], true],
    [false, [{ command: 'launch_workspace', args: { apps: [{ executable: 'a.exe', arguments: [] }, { executable: 'b.exe', arguments: [] }] } }, { command: 'hide_to_tray', args: {} }], false],
  ])('a workspace whose apps all fail shows every message, then collapses (persistent %s) or hides', async (persistent, commands, visible) => {
    const workspaces = [{ id: 'w1', name: 'Studio', apps: [{ executable: 'a.exe', arguments: [] }, { executable: 'b.exe', arguments: [] }], shortcut: null }];
    const shell = new FakeShell({ get_settings: seen({ workspaces, dockPersistent: persistent }), launch_workspace: ['a.exe failed.', 'b.exe failed.'] });
    const { app, run } = await orbit(shell, 'workspaces');
    await run((model) => model.activateLauncherItem(0));
    expect(sent(shell)).toEqual(commands);
    expect(toasts(app)).toEqual([['warning', 'Workspace partially launched', 'a.exe failed. b.exe failed.']]);
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: visible, launcherCategory: 'home' });
  });

  it.each([
    ['a path', 'system', 0, [{ command: 'open_quick_path', args: { path: 'ms-settings:personalization-background' } }], 'compact'],
    ['a category', 'home', 0, [], 'orbit'],
    ['settings', 'home', 13, [{ command: 'set_window_mode', args: { mode: 'panel' } }], 'panel'],
  ])('opens %s', async (_label, category, index, commands, mode) => {
    const shell = new FakeShell();
    const { app, run } = await orbit(shell, category);
    await run((model) => model.activateLauncherItem(index));
    expect(sent(shell)).toEqual(commands);
    expect(app().state.windowMode).toBe(mode);
  });

  it('the add entry asks the launcher for its add menu and changes nothing else', async () => {
    const shell = new FakeShell();
    const { app, run } = await orbit(shell, 'home');
    await run((model) => model.activateLauncherItem(12));
    expect(app().state).toMatchObject({ addMenuRequests: 1, windowMode: 'orbit', launcherCategory: 'home' });
    expect(sent(shell)).toEqual([]);
  });
});

describe('addWebsite', () => {
  it.each([
    ['example.com', 'https://example.com/'],
    ['HTTPS://WWW.EXAMPLE.COM', 'https://www.example.com/'],
    ['  http://Example.org/a?b=1 ', 'http://example.org/a?b=1'],
  ])('stores %s as %s', async (text, stored) => {
    const { app, run } = await orbit(new FakeShell(), 'home');
    await run((model) => model.addWebsite(text));
    expect(app().state.settings.favoriteApps).toEqual([stored]);
    expect(app().state).toMatchObject({ launcherCategory: 'favorites', launcherIndex: 0 });
    expect(toasts(app)[0].slice(0, 2)).toEqual(['success', 'Website added']);
  });

  it('stores one address once, with a toast each time', async () => {
    const { app, run } = await orbit(new FakeShell(), 'home');
    await run((model) => model.addWebsite('example.com'));
    await run((model) => model.addWebsite('https://EXAMPLE.com'));
    expect(app().state.settings.favoriteApps).toEqual(['https://example.com/']);
    expect(toasts(app)).toEqual([
      ['success', 'Website added', 'example.com is now on your Zorvane wheel.'],
      ['success', 'Website added', 'example.com is now on your Zorvane wheel.'],
    ]);
  });

  it.each(['ftp://files.example.com', 'file:///C:/x', 'javascript:alert(1)', 'exa mple', 'http://'])('refuses %s with the reason and stores nothing', async (text) => {
    const { app, run } = await orbit(new FakeShell(), 'home');
    let raised = 'Only http and https websites are supported.';
    if (!/^(ftp|file):/.test(text)) {
      try {
        new URL(text.includes('://') ? text : `https://${text}`);
      } catch (error) {
        raised = (error as Error).message;
      }
    }
    await run((model) => model.addWebsite(text));
    expect(app().state.settings.favoriteApps).toEqual([]);
    expect(toasts(app)).toEqual([['warning', 'Website not added', raised]]);
    expect(app().state.launcherCategory).toBe('home');
  });
});

describe('master volume and mute', () => {
  it.each([
    [150, 100, false],
    [-3, 0, true],
    [0.4, 0, true],
    [42.5, 43, false],
  ])('setVolume(%s) shows and sends %s; a zero keeps the mute flag', async (value, level, muted) => {
    vi.useFakeTimers();
    const shell = new FakeShell({ set_system_volume: (args: Record<string, unknown>) => ({ level: args.level, muted }) });
    const { app, run, set } = await orbit(shell, 'home');
    await set({ systemAudio: { level: 20, muted: true } });
    await run((model) => model.setVolume(value));
    expect(app().state.systemAudio).toEqual({ level, muted: level > 0 ? false : true });
    expect(shell.callsOf('set_system_volume')).toEqual([]);
    await settle(80);
    expect(shell.callsOf('set_system_volume')).toEqual([{ command: 'set_system_volume', args: { level } }]);
  });

  it('sends one request for three changes within 80 ms, and a mute drops a pending one', async () => {
    vi.useFakeTimers();
    const shell = new FakeShell({ set_system_volume: { level: 30, muted: false }, set_system_muted: { level: 64, muted: true } });
    const { app, run } = await orbit(shell, 'home');
    for (const value of [10, 20, 30]) {
      await run((model) => model.setVolume(value));
      await settle(20);
    }
    await settle(80);
    expect(shell.callsOf('set_system_volume')).toEqual([{ command: 'set_system_volume', args: { level: 30 } }]);
    await run((model) => model.setVolume(55));
    await run((model) => model.setMuted(true));
    await settle(200);
    expect(shell.callsOf('set_system_volume')).toHaveLength(1);
    expect(app().state.systemAudio).toEqual({ level: 64, muted: true });
  });

  it('reports a refused volume or mute', async () => {
    vi.useFakeTimers();
    const shell = new FakeShell({ set_system_volume: fail('No device.'), set_system_muted: fail('No endpoint.') });
    const { app, run } = await orbit(shell, 'home');
    await run((model) => model.setVolume(5));
    await settle(80);
    await run((model) => model.setMuted(false));
    expect(toasts(app)).toEqual([
      ['error', 'Volume did not change', 'No device.'],
      ['error', 'Mute did not change', 'No endpoint.'],
    ]);
    expect(app().state.systemAudio).toEqual({ level: 5, muted: false });
  });
});

describe('chooseBackgroundImage', () => {
  it.each([
    ['desktop', 'C:\\Pics\\dune.png', 'set_desktop_wallpaper', 'C:\\Pics\\dune.png', ['success', 'Desktop background changed', 'dune.png is now your desktop background.']],
    ['lockscreen', 'C:\\Pics\\sea.jpg', 'set_lock_screen_wallpaper', null, ['error', 'Lock screen did not change', 'Policy forbids it.']],
  ] as const)('%s: busy until the answer, either way', async (target, path, command, reply, toast) => {
    let answer: () => void = () => {};
    const gate = new Promise<void>((resolve) => (answer = resolve));
    // A held reply; null stands for a refusal once released.
    const held = () =>
      gate.then(() => {
        if (reply === null) throw 'Policy forbids it.';
        return reply;
      });
    const shell = new FakeShell({ 'dialog.open': path, [command]: held });
    const { app, run } = await orbit(shell, 'system');
    let done: Promise<unknown> = Promise.resolve();
    await run((model) => {
      done = model.chooseBackgroundImage(target);
    });
    expect(app().state.wallpaperBusy).toBe(true);
    expect(shell.callsOf(command)).toEqual([{ command, args: { path } }]);
    await run(async () => {
      answer();
      await done;
    });
    expect(app().state.wallpaperBusy).toBe(false);
    expect(toasts(app)).toEqual([toast]);
    expect(app().state.windowMode).toBe('orbit');
  });

  it('a cancelled dialog does nothing', async () => {
    const shell = new FakeShell({ 'dialog.open': null });
    const { app, run } = await orbit(shell, 'system');
    await run((model) => model.chooseBackgroundImage('desktop'));
    expect(app().state.wallpaperBusy).toBe(false);
    expect(sent(shell).map((call) => call.command)).toEqual(['dialog.open']);
    expect(toasts(app)).toEqual([]);
  });
});

describe('categories, steps and pins', () => {
  it('steps with wrap-around, and not at all on an empty list', async () => {
    const { app, run, set } = await orbit(new FakeShell(), 'home');
    await run((model) => model.stepLauncher(-1));
    expect(app().state.launcherIndex).toBe(13);
    await set({ launcherCategory: 'files' });
    await run((model) => model.stepLauncher(1));
    expect(app().state.launcherIndex).toBe(0);
  });

  it('clamps the index when a rescan shortens the list', async () => {
    const shell = new FakeShell({ list_windows: windowList(windowEntry('1'), windowEntry('2'), windowEntry('3')) });
    const { app, run, set } = await orbit(shell);
    await set({ launcherIndex: 3 });
    shell.reply('list_windows', windowList(windowEntry('1')));
    await run((model) => model.scanWindows());
    expect(app().state.launcherIndex).toBe(1);
    shell.reply('list_windows', windowList());
    await run((model) => model.scanWindows());
    expect(app().state.launcherIndex).toBe(0);
  });

  it('keeps one list while nothing it is built from changes', async () => {
    const { app, set } = await orbit(new FakeShell(), 'home');
    const list = app().launcherItems;
    await set({ systemAudio: { level: 3, muted: false }, toasts: [] });
    expect(app().launcherItems).toBe(list);
  });

  it('pins by kind, once, with a toast each time; reveal reports a failure', async () => {
    const shell = new FakeShell({ reveal_quick_path: fail('Not found.') });
    const { app, run } = await orbit(shell, 'home');
    const file = { key: 'f', kind: 'file' as const, title: 'plan.pdf', path: 'C:\\plan.pdf' };
    await run((model) => model.pinItem(file));
    await run((model) => model.pinItem({ ...file, path: 'c:\\PLAN.pdf' }));
    expect(app().state.settings.favoriteFiles).toEqual(['C:\\plan.pdf']);
    expect(toasts(app)).toEqual([
      ['success', 'Pinned to Favorites', 'plan.pdf is now on your Favorites ring.'],
      ['success', 'Pinned to Favorites', 'plan.pdf is now on your Favorites ring.'],
    ]);
    await run((model) => model.revealItem(file));
    expect(toasts(app).at(-1)).toEqual(['warning', 'File location unavailable', 'Not found.']);
  });

  it('the on-screen keyboard edits the launcher search, opening apps from home', async () => {
    const { app, run } = await orbit(new FakeShell(), 'home');
    await run((model) => model.openOnScreenKeyboard('launcher'));
    expect(app().state).toMatchObject({ keyboardTarget: 'launcher', launcherCategory: 'apps' });
    await run((model) => model.setKeyboardText('ab'));
    await run((model) => model.keyboardSpace());
    await run((model) => model.keyboardBackspace());
    await run((model) => model.keyboardBackspace());
    expect(app().state.launcherSearch).toBe('a');
  });
});
