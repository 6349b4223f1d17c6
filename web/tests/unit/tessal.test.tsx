import { describe, expect, it } from 'vitest';
import { deriveTessalWindows } from '../../src/app/tessalList';
import { defaultSettings } from '../../src/settings/defaults';
import { fail, FakeShell } from './fakeShell';
import { windowEntry, windowList } from './fixtures';
import { renderApp } from './renderApp';

const base = { ...structuredClone(defaultSettings), tutorialSeen: true };

describe('the tessal list', () => {
  const a = windowEntry('1', { title: 'Notes', executable: 'Code.exe', processPath: 'C:\\VS\\Code.exe', zOrder: 0 });
  const b = windowEntry('2', { title: 'Chat', executable: 'Discord.exe', processPath: '', zOrder: 1 });
  const c = windowEntry('3', { title: 'Browser', executable: 'chrome.exe', processPath: 'C:\\Chrome\\chrome.exe', zOrder: 2 });
  const list = (settings: Partial<typeof base>, extra: Partial<Parameters<typeof deriveTessalWindows>[0]> = {}) =>
    deriveTessalWindows({ windows: [c, b, a], settings: { ...base, ...settings }, fortniteRunning: false, tessalFilter: 'all', tessalSearch: '', ...extra }).map((w) => w.hwnd);

  it.each([
    ['z-order by default', {}, {}, ['1', '2', '3']],
    ['hidden apps left out, by path or executable, ignoring case', { hiddenApps: ['c:\\vs\\code.exe', 'DISCORD.EXE'] }, {}, ['3']],
    ['companion filter', {}, { tessalFilter: 'companion' as const }, ['2', '3']],
    ['companion-only game profile while the game runs', { fortnite: { ...base.fortnite, enabled: true, companionOnly: true } }, { fortniteRunning: true }, ['2', '3']],
    ['favourites filter', { favoriteApps: ['C:\\Chrome\\chrome.exe'] }, { tessalFilter: 'favorites' as const }, ['3']],
    ['search over title and executable, trimmed and in any case', {}, { tessalSearch: '  CODE ' }, ['1']],
    ['by application', { sortBy: 'application' }, {}, ['3', '1', '2']],
    ['by title', { sortBy: 'title' }, {}, ['3', '2', '1']],
    ['favourites first', { sortBy: 'favorites', favoriteApps: ['Discord.exe', 'C:\\Chrome\\chrome.exe'] }, {}, ['2', '3', '1']],
  ])('%s', (_label, settings, extra, expected) => {
    expect(list(settings, extra)).toEqual(expected);
  });
});

describe('selection, switching and cancelling', () => {
  const windows = [windowEntry('1'), windowEntry('2'), windowEntry('3', { executable: 'FortniteClient-Win64-Shipping.exe' })];

  async function scanned(settings = base, replies: Record<string, unknown> = {}) {
    const harness = await renderApp(new FakeShell({ get_settings: settings, list_windows: windowList(...windows), ...replies }));
    await harness.run((model) => model.scanWindows());
    await harness.set({ windowMode: 'tessal', windowVisible: true });
    return harness;
  }

  it('selects the first window, steps with wrap-around, and empties the selection for an empty list', async () => {
    const { app, run, shell } = await scanned();
    expect(app().state.selectedHwnd).toBe('1');
    await run((model) => model.stepTessalSelection(-1));
    expect(app().selectedTessalWindow?.hwnd).toBe('3');
    await run((model) => model.stepTessalSelection(1));
    expect(app().state.selectedHwnd).toBe('1');
    shell.reply('list_windows', windowList());
    await run((model) => model.scanWindows());
    expect(app().state.selectedHwnd).toBe('');
    await run((model) => model.stepTessalSelection(1));
    expect(app().selectedTessalWindow).toBeNull();
  });

  it.each([
    ['trigger shown', true, false, true],
    ['trigger hidden', true, true, false],
    ['no persistent dock', false, false, false],
  ])('switching with %s mirrors the collapse', async (_label, dockPersistent, triggerHidden, visible) => {
    const { app, run, shell } = await scanned({ ...base, dockPersistent, triggerHidden });
    await run((model) => model.switchToWindow(windows[1]));
    expect(shell.callsOf('activate_window')).toEqual([{ command: 'activate_window', args: { hwnd: '2' } }]);
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: visible, armedMinimize: { armed: true, window: windows[1] } });
    expect(shell.callsOf('set_window_mode')).toHaveLength(0);
  });

  it('does not arm the controller minimize for the game client, and stays put when the switch fails', async () => {
    const { app, run } = await scanned(base, { activate_window: fail('That window closed before it could be activated.') });
    await run((model) => model.switchToWindow(windows[2]));
    expect(app().state).toMatchObject({ windowMode: 'tessal', windowVisible: true, armedMinimize: { armed: false, window: null } });
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Could not switch', message: 'That window closed before it could be activated.' });
  });

  it('cancels to compact at once, then reports a failed return', async () => {
    const { app, run, set } = await scanned(base, { cancel_tessal: fail('The Tessal window is unavailable.') });
    await set({ quickActionsOpen: true, launcherCategory: 'apps' });
    await run((model) => model.cancelTessal());
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: true, quickActionsOpen: false, launcherCategory: 'home' });
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Could not return', message: 'The Tessal window is unavailable.' });
  });

  it('Quick Actions stay on the window they were opened for while the selection moves, then follow the selection again', async () => {
    const { app, run, set } = await scanned();
    await run((model) => model.openQuickActionsFor('2'));
    expect(app().quickActionsWindow?.hwnd).toBe('2');
    await set({ tessalSearch: 'window 1' });
    expect(app().state.selectedHwnd).toBe('1');
    expect(app().quickActionsWindow?.hwnd).toBe('2');
    await run((model) => model.goBack());
    expect(app().state.quickActionsOpen).toBe(false);
    expect(app().quickActionsWindow?.hwnd).toBe('1');
    await run((model) => model.openQuickActionsFor('999'));
    expect(app().state.quickActionsOpen).toBe(false);
  });
});
