import { describe, expect, it, vi } from 'vitest';
import type { AppModel } from '../../src/app/useAppModel';
import { defaultSettings, type AppSettings } from '../../src/settings/defaults';
import { fail, FakeShell } from './fakeShell';
import { windowEntry } from './fixtures';
import { renderApp, settle } from './renderApp';

const seen = (extra: Partial<AppSettings> = {}): AppSettings => ({ ...structuredClone(defaultSettings), tutorialSeen: true, ...extra });
const lastToast = (app: () => AppModel) => {
  const toast = app().state.toasts.at(-1);
  return toast && [toast.tone, toast.title, toast.message];
};

type Case = [label: string, replies: Record<string, unknown>, action: (model: AppModel) => unknown, command: string | null, args: unknown, toast: unknown];

describe('screen actions send their command and show their toast', () => {
  const cases: Case[] = [
    ['enable shortcut', { set_hotkey_enabled: seen({ hotkeyEnabled: true }) }, (m) => m.setShortcutEnabled(true), 'set_hotkey_enabled', { enabled: true }, ['success', 'Shortcut enabled', 'Ctrl+Alt+Space is active.']],
    ['disable shortcut', { set_hotkey_enabled: seen({ hotkeyEnabled: false }) }, (m) => m.setShortcutEnabled(false), 'set_hotkey_enabled', { enabled: false }, ['success', 'Shortcut disabled', 'Use the tray menu to re-enable or reset it.']],
    ['shortcut conflict', { set_hotkey_enabled: fail('Ctrl+Alt+Space is already in use by another application.') }, (m) => m.setShortcutEnabled(true), 'set_hotkey_enabled', { enabled: true }, ['error', 'Shortcut conflict', 'Ctrl+Alt+Space is already in use by another application.']],
    ['start with Windows on', {}, (m) => m.setLaunchAtStartup(true), 'set_launch_at_startup', { enabled: true }, ['success', 'Startup setting saved', 'The compact Zorvane orb will start with Windows.']],
    ['start with Windows off', {}, (m) => m.setLaunchAtStartup(false), 'set_launch_at_startup', { enabled: false }, ['success', 'Startup setting saved', 'Windows startup launch is disabled.']],
    ['start with Windows fails', { set_launch_at_startup: fail('Access is denied.') }, (m) => m.setLaunchAtStartup(true), 'set_launch_at_startup', { enabled: true }, ['error', 'Startup setting failed', 'Access is denied.']],
    ['export settings', { 'dialog.save': 'C:\\s.json' }, (m) => m.exportSettings(), 'export_settings', { path: 'C:\\s.json' }, ['success', 'Settings exported', 'A validated local JSON backup was created.']],
    ['export settings fails', { 'dialog.save': 'C:\\s.txt', export_settings: fail('Settings exports must use a .json file.') }, (m) => m.exportSettings(), 'export_settings', { path: 'C:\\s.txt' }, ['error', 'Export failed', 'Settings exports must use a .json file.']],
    ['export diagnostics', { 'dialog.save': 'C:\\d.json' }, (m) => m.exportDiagnostics(), 'export_visibility_diagnostics', { path: 'C:\\d.json' }, ['success', 'Diagnostics exported', 'The private report contains input/visibility state only—no window titles, personal paths, or tokens.']],
    ['export diagnostics fails', { 'dialog.save': 'C:\\d.json', export_visibility_diagnostics: fail('Disk full.') }, (m) => m.exportDiagnostics(), 'export_visibility_diagnostics', { path: 'C:\\d.json' }, ['error', 'Diagnostics export failed', 'Disk full.']],
    ['controller test', {}, (m) => m.testControllerShortcut(), 'test_controller_shortcut', {}, ['info', 'Controller test armed', 'Press the saved chord once. The test will detect it without opening or closing Zorvane.']],
    ['controller test fails', { controller_diagnostics: fail('Controller state is unavailable.') }, (m) => m.testControllerShortcut(), 'test_controller_shortcut', {}, ['error', 'Controller test unavailable', 'Controller state is unavailable.']],
    ['import rejected', { 'dialog.open': 'C:\\bad.json', import_settings: fail('settings were created by a newer app version') }, (m) => m.importSettings(), 'import_settings', { path: 'C:\\bad.json' }, ['error', 'Import rejected', 'settings were created by a newer app version']],
    ['imported', { 'dialog.open': 'C:\\ok.json', import_settings: seen() }, (m) => m.importSettings(), 'import_settings', { path: 'C:\\ok.json' }, ['success', 'Settings imported', 'The file passed schema and safety validation.']],
    ['check finds an update', { check_for_update: { version: '0.5.0', currentVersion: '0.4.2', notes: null, date: null } }, (m) => m.checkForUpdate(), 'check_for_update', {}, ['success', 'Update available', 'Version 0.5.0 is ready on the stable channel.']],
    ['check finds none', {}, (m) => m.checkForUpdate(), 'check_for_update', {}, ['info', 'You are current', 'Zorvane v0.4.2 is current on the stable channel.']],
    ['check fails', { check_for_update: fail('The update service is unavailable: timeout') }, (m) => m.checkForUpdate(), 'check_for_update', {}, ['warning', 'Updater unavailable', 'The update service is unavailable: timeout Check your connection, then try again.']],
    ['silent check finds none', {}, (m) => m.checkForUpdate(true), 'check_for_update', {}, undefined],
    ['silent check fails', { check_for_update: fail('offline') }, (m) => m.checkForUpdate(true), 'check_for_update', {}, undefined],
    ['silent check finds one', { check_for_update: { version: '0.5.0', currentVersion: '0.4.2', notes: null, date: null } }, (m) => m.checkForUpdate(true), 'check_for_update', {}, ['success', 'Update available', 'Version 0.5.0 is ready on the stable channel.']],
    ['channel test', { set_update_channel: seen({ updateChannel: 'test' }) }, (m) => m.setUpdateChannel('test'), 'set_update_channel', { channel: 'test' }, ['success', 'Update channel saved', 'Updater test is active. Check now will look for prereleases.']],
    ['channel stable', { set_update_channel: seen() }, (m) => m.setUpdateChannel('stable'), 'set_update_channel', { channel: 'stable' }, ['success', 'Update channel saved', 'Stable releases are active.']],
    ['channel refused', { set_update_channel: fail('The selected update channel is invalid.') }, (m) => m.setUpdateChannel('beta'), 'set_update_channel', { channel: 'beta' }, ['error', 'Channel not saved', 'The selected update channel is invalid.']],
    ['install fails', { install_update: fail('Check for updates before installing.') }, (m) => m.installUpdate(), 'install_update', {}, ['error', 'Update install failed', 'Check for updates before installing.']],
    ['diagnostics fail', { diagnostics: fail('Diagnostics are unavailable.') }, (m) => m.loadDiagnostics(), 'diagnostics', {}, ['error', 'Diagnostics failed', 'Diagnostics are unavailable.']],
    ['workspace launched', {}, (m) => m.launchWorkspace({ id: 'w', name: 'Studio', apps: [{ executable: 'C:\\a.exe', arguments: [] }], shortcut: null }), 'launch_workspace', { apps: [{ executable: 'C:\\a.exe', arguments: [] }] }, ['success', 'Workspace launched', 'Studio applications are starting.']],
    ['workspace partial', { launch_workspace: ['a.exe could not be launched.', 'b.exe is not installed at its saved path.'] }, (m) => m.launchWorkspace({ id: 'w', name: 'Studio', apps: [], shortcut: null }), 'launch_workspace', { apps: [] }, ['warning', 'Workspace partially launched', 'a.exe could not be launched. b.exe is not installed at its saved path.']],
    ['workspace launch command fails', { launch_workspace: fail('Launching is unavailable.') }, (m) => m.launchWorkspace({ id: 'w', name: 'Studio', apps: [], shortcut: null }), 'launch_workspace', { apps: [] }, ['error', 'Workspace launch failed', 'Launching is unavailable.']],
    ['clear fails', { clear_secondary_hotkey: fail('Shortcut state is unavailable.') }, (m) => m.clearShortcutBinding('favorite', 'C:\\x.exe'), 'clear_secondary_hotkey', { targetKind: 'favorite', target: 'C:\\x.exe' }, ['error', 'Shortcut could not be cleared', 'Shortcut state is unavailable.']],
    ['export cancelled', { 'dialog.save': null }, (m) => m.exportSettings(), null, null, undefined],
    ['import cancelled', { 'dialog.open': null }, (m) => m.importSettings(), null, null, undefined],
    ['diagnostics export cancelled', { 'dialog.save': null }, (m) => m.exportDiagnostics(), null, null, undefined],
  ];

  it.each(cases)('%s', async (_label, replies, action, command, args, toast) => {
    const shell = new FakeShell(replies);
    const { app, run } = await renderApp(shell);
    shell.calls = [];
    await run(action);
    const sent = shell.calls.filter((call) => !call.command.startsWith('dialog.') && call.command !== 'controller_diagnostics' && call.command !== 'get_updater_status');
    expect(sent).toEqual(command ? [{ command, args }] : []);
    expect(lastToast(app)).toEqual(toast);
  });
});

describe('what the screen actions change', () => {
  it('finishing the tutorial records it, opens the orbit and plays the open cue', async () => {
    const { app, run, shell } = await renderApp(new FakeShell({ get_settings: defaultSettings }));
    expect(app().state.tutorialOpen).toBe(true);
    await run((model) => model.finishTutorial());
    expect(app().state).toMatchObject({ tutorialOpen: false, windowMode: 'orbit', windowVisible: true });
    expect(app().state.settings.tutorialSeen).toBe(true);
    expect(shell.callsOf('set_window_mode').at(-1)!.args).toEqual({ mode: 'orbit' });
  });

  it('lets a binder failure through to the binder, without a toast, and does nothing without a binder', async () => {
    const { app, run, set, shell } = await renderApp(new FakeShell({ apply_hotkey: fail('Shortcut needs a modifier.') }));
    await run((model) => model.applyShortcutBinding('K'));
    expect(shell.callsOf('apply_hotkey')).toHaveLength(0);
    await set({ bindingTarget: { kind: 'main' } });
    let failure: unknown;
    await run((model) => model.applyShortcutBinding('K').catch((error) => (failure = error)));
    expect(failure).toBe('Shortcut needs a modifier.');
    expect(app().state.toasts).toEqual([]);
    expect(app().state.bindingTarget).toEqual({ kind: 'main' });
  });

  it('resets the main shortcut and closes the binder; a failed reset rejects with the native text and changes nothing', async () => {
    const shell = new FakeShell({ get_settings: seen({ hotkey: 'Ctrl+K', hotkeyEnabled: false }), reset_hotkey: fail('Hotkey state is unavailable.') });
    const { app, run, set } = await renderApp(shell);
    await set({ bindingTarget: { kind: 'main' } });
    const toastsBefore = app().state.toasts.length;
    let failure: unknown;
    await run((model) => model.resetMainShortcut().catch((error: unknown) => { failure = error; }));
    expect(String(failure)).toContain('Hotkey state is unavailable.');
    expect(app().state.bindingTarget).toEqual({ kind: 'main' });
    expect(app().state.settings).toMatchObject({ hotkey: 'Ctrl+K', hotkeyEnabled: false });
    expect(app().state.toasts.length).toBe(toastsBefore);
    shell.reply('reset_hotkey', { shortcut: 'Ctrl+Alt+Space', registered: true, message: 'Default shortcut restored.' });
    await run((model) => model.resetMainShortcut());
    expect(app().state.bindingTarget).toBeNull();
    expect(app().state.settings).toMatchObject({ hotkey: 'Ctrl+Alt+Space', hotkeyEnabled: true });
    expect(lastToast(app)).toEqual(['success', 'Default restored', 'Default shortcut restored.']);
  });

  it('the binder shows the current binding, or "Unbound"', async () => {
    const { app, set } = await renderApp();
    await set({ bindingTarget: { kind: 'main' } });
    expect(app().bindingCurrent).toBe('Ctrl+Alt+Space');
    await set({ bindingTarget: { kind: 'workspace', target: 'w', current: '', name: 'Work' } });
    expect(app().bindingCurrent).toBe('Unbound');
  });

  it('keeps the requested start-up value whatever the record says', async () => {
    const { app, run } = await renderApp(new FakeShell({ set_launch_at_startup: seen({ launchAtStartup: false }) }));
    await run((model) => model.setLaunchAtStartup(true));
    expect(app().state.settings.launchAtStartup).toBe(true);
  });

  it('a channel change clears the found update and reloads the updater status', async () => {
    const status = { configured: true, signingReady: true, channel: 'test', endpoint: 'https://feed/test', message: 'test' };
    const shell = new FakeShell({ set_update_channel: seen({ updateChannel: 'test' }), check_for_update: { version: '0.5.0', currentVersion: '0.4.2', notes: null, date: null } });
    const { app, run } = await renderApp(shell);
    await run((model) => model.checkForUpdate());
    expect(app().state.availableUpdate).not.toBeNull();
    shell.reply('get_updater_status', status);
    await run((model) => model.setUpdateChannel('test'));
    expect(app().state).toMatchObject({ availableUpdate: null, updaterStatus: status, updateChecking: false });
    expect(app().state.settings.updateChannel).toBe('test');
  });

  it('holds updateChecking only while a check runs', async () => {
    let answer: (value: unknown) => void = () => {};
    const { app, run } = await renderApp(new FakeShell({ check_for_update: () => new Promise((resolve) => (answer = resolve)) }));
    let check: Promise<void> = Promise.resolve();
    await run((model) => {
      check = model.checkForUpdate();
    });
    expect(app().state.updateChecking).toBe(true);
    answer(null);
    await run(() => check);
    expect(app().state.updateChecking).toBe(false);
  });

  it('creates a workspace from the chosen windows with a fresh id and a fixed plural', async () => {
    const { app, run } = await renderApp();
    await run((model) => model.createWorkspace('Focus', [windowEntry('1')]));
    await run((model) => model.createWorkspace('Focus', [windowEntry('1'), windowEntry('2')]));
    const [first, second] = app().state.settings.workspaces;
    expect(first).toMatchObject({ name: 'Focus', apps: [{ executable: 'C:\\Apps\\app1.exe', arguments: [] }], shortcut: null });
    expect(first.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(second.id).not.toBe(first.id);
    expect(app().state.toasts.map((toast) => toast.message)).toEqual(['Focus saved 1 applications.', 'Focus saved 2 applications.']);
  });

  it('deleting a workspace keeps it deleted although the clear answers with a record that still lists it', async () => {
    vi.useFakeTimers();
    const workspace = { id: 'w1', name: 'Work', apps: [], shortcut: 'Alt+W' };
    const other = { id: 'w2', name: 'Play', apps: [], shortcut: null };
    const shell = new FakeShell({
      get_settings: seen({ workspaces: [workspace, other], favoriteShortcuts: { 'C:\\a.exe': 'Alt+A' } }),
      clear_secondary_hotkey: seen({ workspaces: [{ ...workspace, shortcut: null }, other], favoriteShortcuts: {} }),
    });
    const { app, run } = await renderApp(shell);
    await settle(220);
    await run((model) => model.deleteWorkspace('w1'));
    expect(shell.callsOf('clear_secondary_hotkey')[0].args).toEqual({ targetKind: 'workspace', target: 'w1' });
    expect(app().state.settings.workspaces).toEqual([other]);
    expect(app().state.settings.favoriteShortcuts).toEqual({});
    await settle(220);
    expect((shell.callsOf('save_settings').at(-1)!.args.settings as AppSettings).workspaces).toEqual([other]);
  });

  it('stores the diagnostics report and reloads it each time the About tab is entered', async () => {
    const report = { appVersion: '0.4.2' };
    const shell = new FakeShell({ diagnostics: report });
    const { app, run, set } = await renderApp(shell);
    await set({ view: 'settings', windowMode: 'panel', windowVisible: true });
    await run((model) => model.setSettingsTab('about'));
    expect(app().state.diagnosticsReport).toEqual(report);
    await run((model) => model.setSettingsTab('general'));
    await run((model) => model.setSettingsTab('about'));
    expect(shell.callsOf('diagnostics')).toHaveLength(2);
  });
});
