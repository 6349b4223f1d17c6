import { describe, expect, it, vi } from 'vitest';
import { defaultSettings } from '../../src/settings/defaults';
import { fail, FakeShell } from './fakeShell';
import { windowEntry, windowList } from './fixtures';
import { renderApp, settle } from './renderApp';

async function shown(mode: 'orbit' | 'tessal' | 'panel' = 'orbit') {
  const shell = new FakeShell({ list_windows: windowList(windowEntry('1'), windowEntry('2')) });
  const harness = await renderApp(shell);
  shell.emit('window-mode', mode);
  await settle();
  return harness;
}

describe('event reactions', () => {
  it('"tessal-open" from compact opens the launcher on Open Apps, scans, then reports readiness two frames later', async () => {
    vi.useFakeTimers();
    const { shell, app, set } = await renderApp(new FakeShell({ list_windows: windowList(windowEntry('7')) }));
    await settle(300);
    app().refs.historyStack.push({ windowMode: 'panel', view: 'settings', settingsTab: 'general', launcherCategory: 'home' });
    await set({ keyboardTarget: 'launcher', launcherSearch: 'disc', armedMinimize: { armed: true, window: windowEntry('7') } });
    shell.calls = [];
    shell.emit('tessal-open');
    await settle();
    expect(app().state).toMatchObject({
      windowMode: 'orbit', windowVisible: true, launcherCategory: 'windows', launcherSearch: '', keyboardTarget: null,
      armedMinimize: { armed: false, window: null },
    });
    expect(app().refs.historyStack).toEqual([]);
    expect(shell.callsOf('list_windows').length).toBeGreaterThan(0);
    expect(shell.callsOf('report_tessal_ready')).toHaveLength(0);
    await settle(40);
    expect(shell.callsOf('report_tessal_ready')).toHaveLength(1);
    expect(app().state.windows.map((window) => window.hwnd)).toEqual(['7']);
    expect(shell.callsOf('set_window_mode')).toHaveLength(0);
  });

  it('"tessal-open" before the settings have answered keeps the launcher on Open Apps once they do', async () => {
    let answer: (record: unknown) => void = () => {};
    const shell = new FakeShell({
      get_settings: () => new Promise((resolve) => (answer = resolve)),
      list_windows: windowList(windowEntry('7')),
    });
    const { app, unmount } = await renderApp(shell);
    shell.emit('tessal-open');
    await settle();
    expect(app().state).toMatchObject({ windowMode: 'orbit', launcherCategory: 'windows', settingsLoaded: false });
    answer({ ...structuredClone(defaultSettings), tutorialSeen: true });
    await settle();
    expect(app().state).toMatchObject({ windowMode: 'orbit', launcherCategory: 'windows', settingsLoaded: true });
    await vi.waitFor(() => expect(shell.callsOf('report_tessal_ready')).toHaveLength(1));
    unmount();
  });

  it('"tessal-open" in panel mode only marks the window visible', async () => {
    const { shell, app, set } = await shown('panel');
    await set({ windowVisible: false, view: 'settings', launcherCategory: 'apps' });
    app().refs.historyStack.push({ windowMode: 'panel', view: 'tessal', settingsTab: 'general', launcherCategory: 'home' });
    shell.emit('tessal-open');
    await settle();
    expect(app().state).toMatchObject({ windowVisible: true, windowMode: 'panel', view: 'settings', launcherCategory: 'apps' });
    expect(app().refs.historyStack).toHaveLength(1);
  });

  it('"report_tessal_ready" still goes out after a failed scan', async () => {
    const shell = new FakeShell({ list_windows: fail('The Tessal\'s native window is unavailable.') });
    const { app } = await renderApp(shell);
    shell.emit('tessal-open');
    // Two animation frames after the scan's answer; frames are timers here, so wait for them.
    await vi.waitFor(() => expect(shell.callsOf('report_tessal_ready')).toHaveLength(1));
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Window scan failed', message: 'The Tessal\'s native window is unavailable.' });
  });

  it('mirrors "tessal-hidden", "window-mode" and "dock-compact" without asking for a mode', async () => {
    const { shell, app, set } = await shown('tessal');
    await set({ keyboardTarget: 'tessal', armedMinimize: { armed: true, window: windowEntry('1') } });
    shell.emit('tessal-hidden');
    await settle();
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: false, keyboardTarget: null });
    expect(app().state.armedMinimize.armed).toBe(true);

    shell.emit('window-mode', 'compact');
    await settle();
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: true, armedMinimize: { armed: true } });
    shell.emit('window-mode', 'panel');
    await settle();
    expect(app().state).toMatchObject({ windowMode: 'panel', windowVisible: true, armedMinimize: { armed: false, window: null } });
    shell.emit('dock-compact');
    await settle();
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: true });
    expect(shell.callsOf('set_window_mode')).toHaveLength(0);
  });

  it('reads the mode a "window-mode" event just set, before any render', async () => {
    const { shell, app } = await renderApp(new FakeShell());
    shell.emit('window-mode', 'panel');
    shell.emit('tessal-open');
    await settle();
    expect(app().state).toMatchObject({ windowMode: 'panel', launcherCategory: 'home' });
  });

  it.each(['settings', 'favorites', 'tessal', null])('"navigate" with %j', async (payload) => {
    const { shell, app, set } = await shown('orbit');
    await set({ settingsTab: 'about', view: 'favorites' });
    app().refs.historyStack.push({ windowMode: 'orbit', view: 'tessal', settingsTab: 'general', launcherCategory: 'home' });
    shell.emit('navigate', payload);
    await settle();
    if (payload === 'settings') {
      expect(app().state).toMatchObject({ view: 'settings', settingsTab: 'general', windowMode: 'panel', windowVisible: true });
      expect(app().refs.historyStack).toEqual([]);
    } else {
      expect(app().state).toMatchObject({ view: 'favorites', settingsTab: 'about', windowMode: 'orbit' });
      expect(app().refs.historyStack).toHaveLength(1);
    }
  });

  it('shows notifications and the installing stage as toasts, and ignores download progress', async () => {
    const { shell, app } = await renderApp();
    shell.emit('zorvane-notification', 'Ctrl+Alt+Space is already in use by another application.');
    shell.emit('update-progress', { event: 'downloading', downloaded: 10, total: 100 });
    shell.emit('update-progress', { event: 'installing', downloaded: 0, total: null });
    shell.emit('update-progress', { event: 'installing', downloaded: 0, total: null });
    await settle();
    expect(app().state.toasts.map(({ tone, title, message }) => [tone, title, message])).toEqual([
      ['warning', 'Zorvane', 'Ctrl+Alt+Space is already in use by another application.'],
      ['info', 'Installing update', 'The Tessal will restart automatically when Windows finishes applying the update.'],
      ['info', 'Installing update', 'The Tessal will restart automatically when Windows finishes applying the update.'],
    ]);
  });

  it('"tray-check-update" runs a non-silent check', async () => {
    const { shell, app } = await renderApp();
    shell.emit('tray-check-update');
    await settle();
    expect(shell.callsOf('check_for_update')).toEqual([{ command: 'check_for_update', args: {} }]);
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'info', title: 'You are current', message: 'Zorvane v0.4.2 is current on the stable channel.' });
  });

  it('"hotkey-released" switches to the selected tessal window, and does nothing without one', async () => {
    const { shell, app, set } = await shown('tessal');
    await settle();
    await set({ selectedHwnd: '2' });
    shell.emit('hotkey-released');
    await settle();
    expect(shell.callsOf('activate_window')).toEqual([{ command: 'activate_window', args: { hwnd: '2' } }]);
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: true });

    shell.reply('list_windows', windowList());
    await app().scanWindows();
    shell.emit('hotkey-released');
    await settle();
    expect(shell.callsOf('activate_window')).toHaveLength(1);
    expect(defaultSettings.dockPersistent).toBe(true);
  });
});

