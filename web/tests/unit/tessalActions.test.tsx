import { describe, expect, it } from 'vitest';
import { tessalCardOffset } from '../../src/app/tessalActions';
import { defaultSettings } from '../../src/settings/defaults';
import { countChip, emptyHeading, scanReadout } from '../../src/tessal/tessalText';
import { fail, FakeShell } from './fakeShell';
import { windowEntry, windowList } from './fixtures';
import { renderApp } from './renderApp';

const base = { ...structuredClone(defaultSettings), tutorialSeen: true };

describe('card offsets around the ring', () => {
  it.each([
    [4, 0, [0, 1, 2, -1]],
    [4, 1, [-1, 0, 1, 2]],
    [4, 2, [-2, -1, 0, 1]],
    [4, 3, [1, -2, -1, 0]],
    [5, 0, [0, 1, 2, -2, -1]],
    [5, 1, [-1, 0, 1, 2, -2]],
    [5, 2, [-2, -1, 0, 1, 2]],
    [5, 3, [2, -2, -1, 0, 1]],
    [5, 4, [1, 2, -2, -1, 0]],
  ])('%i windows, selection %i', (count, selected, offsets) => {
    expect(Array.from({ length: count }, (_, index) => tessalCardOffset(index, selected, count))).toEqual(offsets);
  });
});

describe('the view texts', () => {
  it.each([
    [0, '00'],
    [7, '07'],
    [12, '12'],
    [123, '123'],
  ])('count %i reads %s', (count, text) => expect(countChip(count)).toBe(text));

  it.each([
    [0, 2, 'SCANNING · 2 DISPLAYS'],
    [2.71, 2, 'SCAN 2.7 MS · 2 DISPLAYS'],
    [1.25, 1, 'SCAN 1.3 MS · 1 DISPLAY'],
    [14, 0, 'SCAN 14.0 MS · 0 DISPLAYS'],
  ])('scan %f with %i displays reads %s', (ms, displays, text) => expect(scanReadout(ms, displays)).toBe(text));

  it.each([
    ['code', 'favorites', 'No application matches that search.'],
    ['   ', 'all', 'No application matches that search.'],
    ['', 'favorites', 'No favorite applications are open.'],
    ['', 'all', 'No eligible user windows are open.'],
    ['', 'companion', 'No eligible user windows are open.'],
  ] as const)('search %j, filter %s', (search, filter, heading) => expect(emptyHeading(search, filter)).toBe(heading));
});

describe('the window actions', () => {
  const first = windowEntry('1', { executable: 'Code.exe', processPath: 'C:\\VS\\Code.exe' });
  const second = windowEntry('2', { executable: 'Discord.exe', processPath: '' });
  const game = windowEntry('3', { executable: 'FortniteClient-Win64-Shipping.exe' });

  async function scanned(settings = base, replies: Record<string, unknown> = {}) {
    const harness = await renderApp(new FakeShell({ get_settings: settings, list_windows: windowList(first, second, game), ...replies }));
    await harness.run((model) => model.scanWindows());
    await harness.set({ windowMode: 'tessal', windowVisible: true });
    return harness;
  }

  it('pins and unpins a path, clearing a dedicated shortcut only under exactly its key, and not again on pinning', async () => {
    const settings = { ...base, favoriteApps: ['c:\\vs\\code.exe'], favoriteShortcuts: { 'C:\\VS\\Code.exe': 'Ctrl+1', 'c:\\vs\\code.exe ': 'Ctrl+2' } };
    const { app, run, shell } = await scanned(settings);
    await run((model) => model.toggleFavoriteWindow(first));
    expect(app().state.settings.favoriteApps).toEqual([]);
    expect(app().state.settings.favoriteShortcuts).toEqual({ 'c:\\vs\\code.exe ': 'Ctrl+2' });
    expect(shell.callsOf('clear_secondary_hotkey')).toEqual([
      { command: 'clear_secondary_hotkey', args: { targetKind: 'favorite', target: 'C:\\VS\\Code.exe' } },
    ]);
    await run((model) => model.toggleFavoriteWindow(first));
    await run((model) => model.toggleFavoriteWindow(second));
    expect(app().state.settings.favoriteApps).toEqual(['C:\\VS\\Code.exe', 'Discord.exe']);
    expect(shell.callsOf('clear_secondary_hotkey')).toHaveLength(1);
  });

  it('a failing shortcut clear is not shown and the unpin stands', async () => {
    const settings = { ...base, favoriteApps: ['Discord.exe'], favoriteShortcuts: { 'Discord.exe': 'Ctrl+3' } };
    const { app, run } = await scanned(settings, { clear_secondary_hotkey: fail('No such shortcut.') });
    await run((model) => model.toggleFavoriteWindow(second));
    expect(app().state.settings).toMatchObject({ favoriteApps: [], favoriteShortcuts: {} });
    expect(app().state.toasts).toEqual([]);
  });

  it('hides the selected window by its executable when it has no path, once, and selects the next', async () => {
    const { app, run, set } = await scanned({ ...base, hiddenApps: [] });
    await set({ selectedHwnd: '2', quickActionsOpen: true });
    await run((model) => model.hideSelectedWindow());
    expect(app().state.settings.hiddenApps).toEqual(['Discord.exe']);
    expect(app().state).toMatchObject({ quickActionsOpen: false, selectedHwnd: '1' });
    expect(app().tessalWindows.map((w) => w.hwnd)).toEqual(['1', '3']);
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'success', title: 'Hidden from Tessal', message: 'Discord.exe can be restored from Favorites.' });
  });

  it('sends a command for the window Quick Actions was opened for, closes and rescans on success', async () => {
    const { app, run, set, shell } = await scanned();
    await run((model) => model.openQuickActionsFor('2'));
    await set({ selectedHwnd: '1' });
    const scansBefore = shell.callsOf('list_windows').length;
    await run((model) => model.sendWindowCommand('move_target_to_monitor', { monitorIndex: 1 }));
    expect(shell.callsOf('move_target_to_monitor')).toEqual([{ command: 'move_target_to_monitor', args: { hwnd: '2', monitorIndex: 1 } }]);
    expect(shell.callsOf('list_windows').length).toBe(scansBefore + 1);
    expect(app().state.quickActionsOpen).toBe(false);
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'success', title: 'Command sent', message: 'Discord.exe accepted the window command.' });
  });

  it('keeps the dialog open and reports a failed command', async () => {
    const { app, run, shell } = await scanned(base, { minimize_target: fail('That window is no longer open.') });
    await run((model) => model.openQuickActionsFor('1'));
    const scansBefore = shell.callsOf('list_windows').length;
    await run((model) => model.sendWindowCommand('minimize_target'));
    expect(app().state.quickActionsOpen).toBe(true);
    expect(shell.callsOf('list_windows').length).toBe(scansBefore);
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Window command failed', message: 'That window is no longer open.' });
  });

  it.each([
    ['still in front', true, { windowMode: 'orbit', launcherCategory: 'windows' }, 1],
    ['already away', false, { windowMode: 'compact', launcherCategory: 'home' }, 0],
  ])('minimizes the switched-to window when %s', async (_label, answer, after, rescans) => {
    const { app, run, set, shell } = await scanned(base, { minimize_target_if_foreground: answer });
    await set({ windowMode: 'compact', launcherCategory: 'home', armedMinimize: { armed: true, window: first } });
    const scansBefore = shell.callsOf('list_windows').length;
    await run((model) => model.minimizeSwitchedWindow());
    expect(shell.callsOf('minimize_target_if_foreground')).toEqual([{ command: 'minimize_target_if_foreground', args: { hwnd: '1' } }]);
    expect(app().state).toMatchObject({ ...after, armedMinimize: { armed: false, window: null } });
    expect(shell.callsOf('list_windows').length - scansBefore).toBeGreaterThanOrEqual(rescans);
    if (!answer) expect(shell.callsOf('set_window_mode')).toHaveLength(0);
  });

  it('reports a failed controller minimize, and does nothing once disarmed or for the game', async () => {
    const { app, run, set, shell } = await scanned(base, { minimize_target_if_foreground: fail('No foreground window.') });
    await set({ windowMode: 'compact', armedMinimize: { armed: true, window: first } });
    await run((model) => model.minimizeSwitchedWindow());
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'warning', title: 'Controller minimize unavailable', message: 'No foreground window.' });
    expect(app().state.armedMinimize).toEqual({ armed: false, window: null });
    await run((model) => model.minimizeSwitchedWindow());
    await set({ armedMinimize: { armed: true, window: game } });
    await run((model) => model.minimizeSwitchedWindow());
    expect(shell.callsOf('minimize_target_if_foreground')).toHaveLength(1);
  });

  it('a filter change clears search and selection; the guide clears the previews', async () => {
    const { app, run, set, shell } = await scanned();
    await set({ tessalSearch: 'disc', selectedHwnd: '2', previewStates: { '2': { hwnd: '2', live: true, reason: null } } });
    await run((model) => model.setTessalFilter('companion'));
    expect(app().state).toMatchObject({ tessalFilter: 'companion', tessalSearch: '' });
    await run((model) => model.setTessalFilter('all'));
    expect(app().state.selectedHwnd).toBe('1');
    const clears = shell.callsOf('clear_previews').length;
    await set({ previewStates: { '1': { hwnd: '1', live: true, reason: null } } });
    await run((model) => model.openAdvancedGuide());
    expect(app().state).toMatchObject({ advancedGuideOpen: true, previewStates: {} });
    expect(shell.callsOf('clear_previews').length).toBeGreaterThan(clears);
  });
});
