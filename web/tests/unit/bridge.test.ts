import { describe, expect, it } from 'vitest';
import {
  invokeCommand,
  isDesktopShell,
  launchApps,
  listenEvent,
  pickApplication,
  pickBackgroundImage,
  pickDiagnosticsExportPath,
  pickFile,
  pickFolder,
  pickSettingsExportPath,
  pickSettingsImportPath,
} from '../../src/bridge/commands';
import { fail, FakeShell } from './fakeShell';

describe('command bridge in the shell', () => {
  it('hands the name and an argument object to the shell and passes its answer or error text through', async () => {
    const shell = new FakeShell({ diagnostics: { appVersion: '0.4.2' }, import_settings: fail('settings JSON is malformed') }).install();
    expect(isDesktopShell()).toBe(true);
    await expect(invokeCommand('diagnostics')).resolves.toEqual({ appVersion: '0.4.2' });
    await expect(invokeCommand('import_settings', { path: 'C:\\x.json' })).rejects.toBe('settings JSON is malformed');
    expect(shell.calls).toEqual([
      { command: 'diagnostics', args: {} },
      { command: 'import_settings', args: { path: 'C:\\x.json' } },
    ]);
  });

  it('delivers only the payload to a listener and unsubscribes callback first, then the shell', async () => {
    const shell = new FakeShell().install();
    const seen: unknown[] = [];
    const unsubscribe = await listenEvent('navigate', (payload) => seen.push(payload));
    expect(shell.callsOf('event.listen')[0].args).toEqual({ event: 'navigate', handler: 1 });
    shell.emit('navigate', 'settings');
    shell.emit('window-mode', 'orbit');
    expect(seen).toEqual(['settings']);

    const order: string[] = [];
    const unregister = shell.unregisterCallback.bind(shell);
    shell.unregisterCallback = (id) => (order.push(`callback ${id}`), unregister(id));
    const invoke = shell.invoke.bind(shell);
    shell.invoke = (command, args) => (order.push(command), invoke(command, args));
    unsubscribe();
    shell.emit('navigate', 'settings');
    expect(seen).toEqual(['settings']);
    expect(order).toEqual(['callback 1', 'event.unlisten']);
    expect(shell.callsOf('event.unlisten')[0].args).toEqual({ event: 'navigate', eventId: 2 });
  });

  it('rejects a subscription the shell refuses and leaves no callback behind', async () => {
    const shell = new FakeShell({ 'event.listen': () => fail('event name is not allowed') }).install();
    const seen: unknown[] = [];
    await expect(listenEvent('navigate', (payload) => seen.push(payload))).rejects.toBe('event name is not allowed');
    expect(shell.liveCallbacks()).toBe(0);
    shell.emit('navigate', 'settings');
    expect(seen).toEqual([]);
  });

  it('forwards launches and answers the failure messages unchanged', async () => {
    const shell = new FakeShell({ launch_workspace: ['Code.exe could not be launched.'] }).install();
    const apps = [{ executable: 'C:\\Code.exe', arguments: ['--new-window'] }];
    await expect(launchApps(apps)).resolves.toEqual(['Code.exe could not be launched.']);
    expect(shell.callsOf('launch_workspace')[0].args).toEqual({ apps });
  });
});

describe('dialogs', () => {
  const cases = [
    [pickSettingsExportPath, 'dialog.save', { title: 'Export Zorvane settings', defaultPath: 'zorvane-settings.json', filters: [{ name: 'JSON settings', extensions: ['json'] }] }],
    [pickDiagnosticsExportPath, 'dialog.save', { title: 'Export private Zorvane diagnostics', defaultPath: 'zorvane-diagnostics.json', filters: [{ name: 'JSON diagnostics', extensions: ['json'] }] }],
    [pickSettingsImportPath, 'dialog.open', { title: 'Import Zorvane settings', directory: false, multiple: false, filters: [{ name: 'JSON settings', extensions: ['json'] }] }],
    [pickApplication, 'dialog.open', { title: 'Add an application to Zorvane Quick Access', directory: false, multiple: false, filters: [{ name: 'Applications and shortcuts', extensions: ['exe', 'lnk', 'url'] }] }],
    [pickFile, 'dialog.open', { title: 'Add a file to Zorvane Quick Access', directory: false, multiple: false }],
    [pickFolder, 'dialog.open', { title: 'Add a folder to Zorvane Quick Access', directory: true, multiple: false }],
    [pickBackgroundImage, 'dialog.open', { title: 'Choose an Zorvane desktop or lock-screen image', directory: false, multiple: false, filters: [{ name: 'Windows background images', extensions: ['png', 'jpg', 'jpeg', 'bmp'] }] }],
  ] as const;

  it.each(cases)('%o asks the shell with its options and answers the chosen path', async (pick, command, options) => {
    const shell = new FakeShell({ [command]: 'C:\\chosen.json' }).install();
    await expect(pick()).resolves.toBe('C:\\chosen.json');
    expect(shell.callsOf(command)[0].args).toEqual({ options });
  });

  it.each(cases.filter(([, command]) => command === 'dialog.open'))('%o counts a list of selections and a cancel as nothing', async (pick, command) => {
    new FakeShell({ [command]: ['C:\\a', 'C:\\b'] }).install();
    await expect(pick()).resolves.toBeNull();
    new FakeShell({ [command]: null }).install();
    await expect(pick()).resolves.toBeNull();
  });

  it('answers nothing at once in the design preview', async () => {
    expect(isDesktopShell()).toBe(false);
    for (const [pick] of cases) await expect(pick()).resolves.toBeNull();
    await expect(listenEvent('navigate', () => {})).resolves.toBeTypeOf('function');
  });
});
