import { describe, expect, it, vi } from 'vitest';
import { defaultSettings, type AppSettings } from '../../src/settings/defaults';
import { overlaySettings, withClearedShortcut } from '../../src/settings/overlay';
import { fail, FakeShell } from './fakeShell';
import { renderApp, settle } from './renderApp';

const seen = (extra: Partial<AppSettings> = {}): AppSettings => ({ ...structuredClone(defaultSettings), tutorialSeen: true, ...extra });

describe('laying a record over the defaults', () => {
  it('keeps the key order of the defaults and lets present keys win, null included', () => {
    const merged = overlaySettings({ theme: 'void', tessalMonitor: null, triggerX: 40, favoriteApps: ['C:\\a.exe'] });
    expect(Object.keys(merged).slice(0, 43)).toEqual(Object.keys(defaultSettings));
    expect(merged).toMatchObject({ theme: 'void', tessalMonitor: null, triggerX: 40, favoriteApps: ['C:\\a.exe'], hotkey: 'Ctrl+Alt+Space' });
  });

  it.each([
    ['absent', {}],
    ['null', { favoriteShortcuts: null }],
  ])('gives an empty shortcut map when it is %s', (_label, record) => {
    expect(overlaySettings(record).favoriteShortcuts).toEqual({});
  });

  it('merges the game record key by key and takes lists whole', () => {
    const merged = overlaySettings({ fortnite: { enabled: true, companionApps: ['Code.exe'] } });
    expect(merged.fortnite).toEqual({ enabled: true, companionOnly: false, companionApps: ['Code.exe'], reduceEffects: true });
    expect(overlaySettings({ fortnite: null }).fortnite).toEqual(defaultSettings.fortnite);
  });

  it('never shares the defaults object with the copy', () => {
    const merged = overlaySettings({});
    merged.favoriteApps.push('x');
    merged.fortnite.companionApps.push('y');
    expect(defaultSettings.favoriteApps).toEqual([]);
    expect(overlaySettings('not a record')).toEqual(defaultSettings);
  });

  it('takes the stored shortcut map on a clear, without bringing back a workspace the page deleted', () => {
    const copy = seen({ workspaces: [{ id: 'a', name: 'A', apps: [], shortcut: 'Alt+1' }] });
    const reply = { favoriteShortcuts: { 'C:\\x.exe': 'Alt+2' }, workspaces: [{ id: 'a', name: 'A', apps: [], shortcut: null }, { id: 'gone', name: 'G', apps: [], shortcut: null }] };
    expect(withClearedShortcut(copy, reply)).toMatchObject({ favoriteShortcuts: { 'C:\\x.exe': 'Alt+2' }, workspaces: [{ id: 'a', shortcut: null }] });
    expect(withClearedShortcut(copy, {}).favoriteShortcuts).toEqual({});
  });
});

describe('the debounced save', () => {
  it('writes the merged record back once right after loading', async () => {
    vi.useFakeTimers();
    const { shell } = await renderApp(new FakeShell({ get_settings: { tutorialSeen: true, theme: 'void' } }));
    await settle(219);
    expect(shell.callsOf('save_settings')).toHaveLength(0);
    await settle(1);
    expect(shell.callsOf('save_settings')).toHaveLength(1);
    expect(shell.callsOf('save_settings')[0].args.settings).toEqual(seen({ theme: 'void' }));
    await settle(5000);
    expect(shell.callsOf('save_settings')).toHaveLength(1);
  });

  it('saves the whole copy once, 220 ms after the last of ten changes 100 ms apart', async () => {
    vi.useFakeTimers();
    const { shell, app, run } = await renderApp();
    await settle(300);
    shell.calls = [];
    for (let step = 1; step <= 10; step++) {
      await run((model) => model.updateSettings((settings) => ({ ...settings, soundVolume: step / 10 })));
      await settle(100);
    }
    expect(shell.callsOf('save_settings')).toHaveLength(0);
    await settle(120);
    expect(shell.callsOf('save_settings')).toHaveLength(1);
    expect(shell.callsOf('save_settings')[0].args.settings).toEqual(app().state.settings);
    expect(app().state.settings.soundVolume).toBe(1);
  });

  it('keeps the unsaved change after a refused save and saves the whole copy again on the next change', async () => {
    vi.useFakeTimers();
    const { shell, app, run } = await renderApp(new FakeShell({ save_settings: fail('Imported settings exceed safe collection limits.') }));
    await settle(220);
    await run((model) => model.updateSettings((settings) => ({ ...settings, theme: 'reactor' })));
    await settle(220);
    expect(app().state.settings.theme).toBe('reactor');
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Settings not saved', message: 'Imported settings exceed safe collection limits.' });
    shell.reply('save_settings', null);
    await run((model) => model.updateSettings((settings) => ({ ...settings, soundEnabled: false })));
    await settle(220);
    expect(shell.callsOf('save_settings').at(-1)!.args.settings).toMatchObject({ theme: 'reactor', soundEnabled: false });
  });

  it('never saves after a failed start-up load, whatever the user changes', async () => {
    vi.useFakeTimers();
    const { shell, run } = await renderApp(new FakeShell({ get_monitors: fail('Monitor query failed.') }));
    await run((model) => model.updateSettings((settings) => ({ ...settings, theme: 'reactor' })));
    await run((model) => model.createWorkspace('Work', []));
    await run((model) => model.finishTutorial());
    await settle(10_000);
    expect(shell.callsOf('save_settings')).toHaveLength(0);
  });

  it('cancels a pending save at unmount', async () => {
    vi.useFakeTimers();
    const { shell, unmount } = await renderApp();
    unmount();
    await settle(1000);
    expect(shell.callsOf('save_settings')).toHaveLength(0);
  });
});

describe('what the page takes from settings replies', () => {
  const stored = seen({ hotkey: 'Ctrl+Alt+Space', hotkeyEnabled: false, launchAtStartup: true, updateChannel: 'stable', theme: 'void' });

  it('takes only the asked-for field from a record reply', async () => {
    const { app, run } = await renderApp(new FakeShell({
      get_settings: seen(),
      set_hotkey_enabled: { ...stored, hotkeyEnabled: true },
      set_update_channel: { ...stored, updateChannel: 'test' },
      set_launch_at_startup: { ...stored, launchAtStartup: false },
    }));
    await run((model) => model.setShortcutEnabled(true));
    await run((model) => model.setUpdateChannel('test'));
    await run((model) => model.setLaunchAtStartup(true));
    expect(app().state.settings).toEqual(seen({ hotkeyEnabled: true, updateChannel: 'test', launchAtStartup: true }));
  });

  it('takes a shortcut result into the main, favourite or workspace binding', async () => {
    const result = (shortcut: string) => ({ shortcut, registered: true, message: 'ok' });
    const { app, run } = await renderApp(new FakeShell({
      get_settings: seen({ hotkeyEnabled: false, workspaces: [{ id: 'w1', name: 'Work', apps: [], shortcut: null }] }),
      apply_hotkey: result('Ctrl+Shift+K'),
      apply_secondary_hotkey: ({ target }: Record<string, unknown>) => result(target === 'w1' ? 'Alt+W' : 'Alt+F'),
    }));
    await run((model) => model.setState({ bindingTarget: { kind: 'main' } }));
    await run((model) => model.applyShortcutBinding('ctrl+shift+k'));
    await run((model) => model.setState({ bindingTarget: { kind: 'favorite', target: 'C:\\Code.exe', current: '' } }));
    await run((model) => model.applyShortcutBinding('alt+f'));
    await run((model) => model.setState({ bindingTarget: { kind: 'workspace', target: 'w1', current: '', name: 'Work' } }));
    await run((model) => model.applyShortcutBinding('alt+w'));
    expect(app().state.settings).toMatchObject({
      hotkey: 'Ctrl+Shift+K',
      hotkeyEnabled: true,
      favoriteShortcuts: { 'C:\\Code.exe': 'Alt+F' },
      workspaces: [{ id: 'w1', shortcut: 'Alt+W' }],
    });
  });

  it('replaces the whole copy with a chord reply only when it saved the chosen chord', async () => {
    const record = seen({ controllerSummonBinding: 'menu+view', theme: 'reactor', favoriteShortcuts: undefined as never });
    const shell = new FakeShell({ set_controller_summon_binding: record, controller_diagnostics: { connected: true } });
    const { app, run } = await renderApp(shell);
    let failure: unknown;
    await run((model) => model.applyControllerChord('menu+square').catch((error) => (failure = error)));
    expect((failure as Error).message).toBe('Windows saved a different controller chord than the one selected.');
    expect(app().state.settings.theme).toBe('neon');

    await run((model) => model.applyControllerChord('menu+view'));
    expect(app().state.settings).toBe(record);
    expect(app().state.controllerDiagnostics).toEqual({ connected: true });
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'success', title: 'Controller shortcut active', message: 'OPTIONS / MENU + SHARE / VIEW is saved and active now.' });
  });

  it('lays an imported record over the defaults and saves it back', async () => {
    vi.useFakeTimers();
    const shell = new FakeShell({ 'dialog.open': 'C:\\backup.json', import_settings: { theme: 'void', tutorialSeen: true } });
    const { app, run } = await renderApp(shell);
    await settle(220);
    await run((model) => model.importSettings());
    expect(app().state.settings).toEqual(seen({ theme: 'void' }));
    await settle(220);
    expect(shell.callsOf('import_settings')[0].args).toEqual({ path: 'C:\\backup.json' });
    expect(shell.callsOf('save_settings').at(-1)!.args.settings).toEqual(seen({ theme: 'void' }));
  });
});
