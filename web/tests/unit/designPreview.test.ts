import { describe, expect, it, vi } from 'vitest';
import { invokeCommand } from '../../src/bridge/commands';
import { designPreviewStorageKey, sampleMonitors, sampleWindows } from '../../src/bridge/designPreview';
import { defaultSettings } from '../../src/settings/defaults';

const storeRecord = (record: unknown) => window.localStorage.setItem(designPreviewStorageKey, JSON.stringify(record));

describe('design preview answers', () => {
  const stored = { ...structuredClone(defaultSettings), theme: 'void', controllerSummonBinding: 'menu+view' };

  it.each<[string, Record<string, unknown> | undefined, unknown]>([
    ['get_settings', undefined, stored],
    ['list_windows', undefined, { windows: sampleWindows, fortniteRunning: false, enumerationMs: 2.7 }],
    ['get_monitors', undefined, sampleMonitors],
    ['report_tessal_ready', undefined, 83.4],
    ['apply_hotkey', { shortcut: 'Ctrl+K' }, { shortcut: 'Ctrl+K', registered: true, message: 'Shortcut registered in design preview.' }],
    ['reset_hotkey', undefined, { shortcut: 'Ctrl+Alt+Space', registered: true, message: 'Default shortcut restored.' }],
    ['apply_secondary_hotkey', { shortcut: 'Alt+1' }, { shortcut: 'Alt+1', registered: true, message: 'Dedicated shortcut registered.' }],
    ['set_hotkey_enabled', { enabled: false }, { ...stored, hotkeyEnabled: false }],
    ['set_update_channel', { channel: 'test' }, { ...stored, updateChannel: 'test' }],
    ['set_launch_at_startup', { enabled: true }, { ...stored, launchAtStartup: true }],
    ['set_trigger_hidden', { hidden: true }, { ...stored, triggerHidden: true }],
    ['set_trigger_locked', { locked: true }, { ...stored, triggerLocked: true }],
    ['reset_trigger_position', undefined, { ...stored, triggerX: null, triggerY: null }],
    ['clear_secondary_hotkey', { targetKind: 'favorite', target: 'x' }, stored],
    ['set_controller_summon_binding', { binding: 'menu+square' }, { ...stored, controllerEnabled: true, controllerSummon: true, controllerSummonBinding: 'menu+square' }],
    ['check_for_update', undefined, null],
    ['launch_workspace', { apps: [] }, []],
    ['get_system_audio', undefined, { level: 42, muted: false }],
    ['set_system_volume', { level: 150 }, { level: 100, muted: false }],
    ['set_system_volume', { level: -8 }, { level: 0, muted: false }],
    ['set_system_volume', { level: 37.6 }, { level: 37.6, muted: false }],
    ['set_system_volume', {}, { level: 42, muted: false }],
    ['set_system_muted', { muted: true }, { level: 42, muted: true }],
    ['set_desktop_wallpaper', { path: 'C:\\a.png' }, 'C:\\a.png'],
    ['set_lock_screen_wallpaper', {}, ''],
    ['minimize_target_if_foreground', { hwnd: '101' }, true],
    ['poll_controller_capture', undefined, { connected: false, binding: null }],
    ['controller_web_summon', undefined, 'Design preview controller shortcut handled.'],
    ['visibility_diagnostics', undefined, []],
    ['sync_previews', { rects: [{ hwnd: '103' }, { hwnd: '101' }] }, [
      { hwnd: '103', live: false, reason: 'Design preview — launch the Windows app for live DWM thumbnails.' },
      { hwnd: '101', live: false, reason: 'Design preview — launch the Windows app for live DWM thumbnails.' },
    ]],
    ['sync_previews', undefined, []],
    ...['set_window_mode', 'collapse_dock', 'open_quick_path', 'reveal_quick_path', 'controller_summon', 'set_controller_capture',
      'report_web_controller', 'test_controller_shortcut', 'trace_non_visibility_input', 'export_visibility_diagnostics',
      'activate_window', 'frontend_ready', 'no_such_command', 'toString', '__proto__'].map((command): [string, Record<string, unknown>, unknown] => [command, {}, undefined]),
  ])('%s %j', async (command, args, expected) => {
    storeRecord(stored);
    await expect(invokeCommand(command, args)).resolves.toEqual(expected);
  });

  it('answers the quick-access sample, the updater and diagnostics shapes', async () => {
    const quick = await invokeCommand<{ apps: { key: string }[]; folders: { key: string }[] }>('get_quick_access');
    expect(quick.apps.map((entry) => entry.key)).toEqual([
      'app:verifier', 'app:codex', 'app:chrome', 'app:discord', 'app:steam', 'app:spotify', 'app:explorer',
    ]);
    expect(quick.folders.map((entry) => entry.key)).toEqual(['folder:documents', 'folder:downloads']);
    const updater = await invokeCommand<Record<string, unknown>>('get_updater_status');
    expect(updater).toMatchObject({ configured: false, signingReady: false, channel: 'stable', message: 'Design preview: release signing is not configured.' });
    expect(String(updater.endpoint)).toMatch(/^https:\/\//);
    expect(await invokeCommand('diagnostics')).toMatchObject({ appVersion: '0.4.1', visibleWindowCount: 5, lastOpenMs: 83.4 });
    expect(await invokeCommand('controller_diagnostics')).toMatchObject({ savedChord: 'menu+dpad-up', controllerName: 'No controller detected' });
  });

  it('starts from the defaults and keeps what "save_settings" stored, never what other answers changed', async () => {
    expect(await invokeCommand('get_settings')).toEqual(defaultSettings);
    window.localStorage.setItem(designPreviewStorageKey, 'null');
    expect(await invokeCommand('get_settings')).toEqual(defaultSettings);

    const record = { ...structuredClone(defaultSettings), theme: 'reactor' };
    expect(await invokeCommand('save_settings', { settings: record })).toEqual(record);
    expect(JSON.parse(window.localStorage.getItem(designPreviewStorageKey)!)).toEqual(record);

    expect(await invokeCommand('set_hotkey_enabled', { enabled: false })).toMatchObject({ hotkeyEnabled: false });
    expect(await invokeCommand('get_settings')).toEqual(record);
  });

  it('stores the defaults, not broken text, for a save without a record', async () => {
    await invokeCommand('save_settings');
    expect(await invokeCommand('get_settings')).toEqual(defaultSettings);
  });

  it('answers after about 30 ms', async () => {
    vi.useFakeTimers();
    let answered = false;
    void invokeCommand('no_such_command').then(() => (answered = true));
    await vi.advanceTimersByTimeAsync(29);
    expect(answered).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(answered).toBe(true);
  });

  it('fails every command, "save_settings" included, while the stored record is not JSON', async () => {
    window.localStorage.setItem(designPreviewStorageKey, '{broken');
    for (const command of ['get_settings', 'list_windows', 'no_such_command', 'save_settings']) {
      await expect(invokeCommand(command, { settings: defaultSettings })).rejects.toBeInstanceOf(SyntaxError);
    }
    expect(window.localStorage.getItem(designPreviewStorageKey)).toBe('{broken');
  });
});
