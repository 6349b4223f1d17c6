import { describe, expect, it, vi } from 'vitest';
import type { AppState } from '../../src/app/types';
import { defaultSettings } from '../../src/settings/defaults';
import * as sound from '../../src/sound/sound';
import { fail, FakeShell } from './fakeShell';
import { windowEntry, windowList } from './fixtures';
import { renderApp, settle } from './renderApp';

const settings = (extra: Partial<typeof defaultSettings> = {}) => ({ ...structuredClone(defaultSettings), tutorialSeen: true, ...extra });

async function running(shell: FakeShell, state: Partial<AppState>) {
  vi.useFakeTimers();
  const harness = await renderApp(shell);
  await settle(300);
  shell.calls = [];
  await harness.set(state);
  return harness;
}

describe('toasts', () => {
  it('keeps at most four; each of the others disappears 5,200 ms after it was shown', async () => {
    vi.useFakeTimers();
    const { app, run } = await renderApp();
    for (let n = 1; n <= 5; n++) {
      await run((model) => model.showToast('info', `T${n}`, 'm'));
      await settle(100);
    }
    expect(app().state.toasts.map((toast) => toast.id)).toEqual([2, 3, 4, 5]);
    await settle(4799);
    expect(app().state.toasts.map((toast) => toast.id)).toEqual([2, 3, 4, 5]);
    await settle(1);
    expect(app().state.toasts.map((toast) => toast.id)).toEqual([3, 4, 5]);
    await settle(250);
    expect(app().state.toasts.map((toast) => toast.id)).toEqual([5]);
    await run((model) => model.dismissToast(5));
    await run((model) => model.dismissToast(99));
    expect(app().state.toasts).toEqual([]);
  });
});

describe('input trace', () => {
  it('sends one trace per reason within 120 ms, whatever the source', async () => {
    vi.useFakeTimers();
    const { shell, run } = await renderApp();
    shell.calls = [];
    await run((model) => model.traceInput('mouse', 'advanced-wheel'));
    await settle(50);
    await run((model) => model.traceInput('controller', 'advanced-wheel'));
    await run((model) => model.traceInput('mouse', 'advanced-pointer-select'));
    await settle(80);
    await run((model) => model.traceInput('mouse', 'advanced-wheel'));
    expect(shell.callsOf('trace_non_visibility_input').map((call) => call.args)).toEqual([
      { inputSource: 'mouse', reason: 'advanced-wheel' },
      { inputSource: 'mouse', reason: 'advanced-pointer-select' },
      { inputSource: 'mouse', reason: 'advanced-wheel' },
    ]);
  });

  it('sends nothing in the design preview', async () => {
    const { renderHook, act } = await import('@testing-library/react');
    const { useAppModel } = await import('../../src/app/useAppModel');
    const { result } = renderHook(() => useAppModel());
    act(() => result.current.traceInput('mouse', 'advanced-wheel'));
    expect(result.current.refs.traceTimes.size).toBe(0);
  });
});

describe('the window scan', () => {
  it('scans at once and every 3 s while shown in orbit or tessal, and not behind a panel screen', async () => {
    const shell = new FakeShell({ list_windows: windowList(windowEntry('1')) });
    const { set } = await running(shell, { windowVisible: true, windowMode: 'orbit' });
    expect(shell.callsOf('list_windows')).toHaveLength(1);
    await settle(6000);
    expect(shell.callsOf('list_windows')).toHaveLength(3);
    await set({ launcherCategory: 'apps' });
    expect(shell.callsOf('list_windows')).toHaveLength(4);
    await set({ windowMode: 'panel' });
    await settle(9000);
    expect(shell.callsOf('list_windows')).toHaveLength(4);
    await set({ windowMode: 'tessal', windowVisible: false });
    await settle(3000);
    expect(shell.callsOf('list_windows')).toHaveLength(4);
  });

  it('warns when the selected window disappears and selects the next; keeps the list after a failed scan', async () => {
    const shell = new FakeShell({ list_windows: windowList(windowEntry('1'), windowEntry('2'), windowEntry('3')) });
    const { app, run, set } = await running(shell, { windowVisible: false });
    await run((model) => model.scanWindows());
    await set({ selectedHwnd: '2' });
    shell.reply('list_windows', windowList(windowEntry('1'), windowEntry('3')));
    await run((model) => model.scanWindows());
    expect(app().state.selectedHwnd).toBe('1');
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'warning', title: 'Window closed', message: 'The selected window closed. Selection moved to the next available app.' });

    shell.reply('list_windows', fail('The Tessal\'s native window is unavailable.'));
    let answer: unknown = 'unset';
    await run(async (model) => (answer = await model.scanWindows()));
    expect(answer).toBeNull();
    expect(app().state.windows.map((window) => window.hwnd)).toEqual(['1', '3']);
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Window scan failed' });
  });
});

describe('the controller status poll', () => {
  it('asks at once and every 250 ms on the audio tab without waiting, and drops late answers', async () => {
    const pending: ((value: unknown) => void)[] = [];
    const shell = new FakeShell({ controller_diagnostics: () => new Promise((resolve) => pending.push(resolve)) });
    const { app, set } = await running(shell, { windowVisible: true, windowMode: 'panel', view: 'settings', settingsTab: 'audio' });
    await settle(500);
    expect(shell.callsOf('controller_diagnostics')).toHaveLength(3);
    pending[0]({ connected: true, controllerName: 'Pad' });
    await settle();
    expect(app().state.controllerDiagnostics).toMatchObject({ controllerName: 'Pad' });

    await set({ settingsTab: 'general' });
    pending[1]({ connected: false, controllerName: 'Late' });
    await settle(1000);
    expect(app().state.controllerDiagnostics).toMatchObject({ controllerName: 'Pad' });
    expect(shell.callsOf('controller_diagnostics')).toHaveLength(3);
  });

  it('ignores failures', async () => {
    const shell = new FakeShell({ controller_diagnostics: fail('Controller state is unavailable.') });
    const { app } = await running(shell, { windowVisible: true, windowMode: 'panel', view: 'settings', settingsTab: 'audio' });
    await settle(300);
    expect(app().state.toasts).toEqual([]);
  });
});

describe('the master-audio load', () => {
  it('loads once on entering PC controls in a shown orbit, dropping an answer that comes after leaving', async () => {
    let answer: (value: unknown) => void = () => {};
    const shell = new FakeShell({ get_system_audio: () => new Promise((resolve) => (answer = resolve)) });
    const { app, set } = await running(shell, { windowVisible: true, windowMode: 'orbit', launcherCategory: 'system' });
    expect(shell.callsOf('get_system_audio')).toHaveLength(1);
    await set({ launcherCategory: 'home' });
    answer({ level: 10, muted: false });
    await settle();
    expect(app().state.systemAudio).toBeNull();

    await set({ launcherCategory: 'system' });
    answer({ level: 64, muted: true });
    await settle();
    expect(app().state.systemAudio).toEqual({ level: 64, muted: true });
    expect(shell.callsOf('get_system_audio')).toHaveLength(2);
  });

  it('warns when the volume cannot be read', async () => {
    const shell = new FakeShell({ get_system_audio: fail('No default Windows playback device was found: none') });
    const { app } = await running(shell, { windowVisible: true, windowMode: 'orbit', launcherCategory: 'system' });
    await settle();
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'warning', title: 'Volume controls unavailable', message: 'No default Windows playback device was found: none' });
  });
});

describe('the ambient hum', () => {
  it('stops first, then starts with the new values on every change, and stops at unmount', async () => {
    const hum = vi.spyOn(sound, 'setAmbientHum');
    const shell = new FakeShell({ get_settings: settings({ ambientSound: true }) });
    const { set, unmount } = await running(shell, { windowVisible: true, windowMode: 'orbit' });
    expect(hum.mock.calls.slice(-2)).toEqual([[false, false, 0], [true, true, 0.35]]);
    await set({ windowMode: 'compact' });
    expect(hum.mock.calls.slice(-2)).toEqual([[false, false, 0], [false, true, 0.35]]);
    await set({ windowMode: 'panel', settings: settings({ ambientSound: true, soundEnabled: false }) });
    expect(hum.mock.calls.slice(-2)).toEqual([[false, false, 0], [true, false, 0.35]]);
    hum.mockClear();
    unmount();
    expect(hum.mock.calls).toEqual([[false, false, 0]]);
  });
});

describe('the silent update check', () => {
  it('runs 5 s after a load whose updater can verify, again 5 s after the last channel change, and shows nothing when current', async () => {
    vi.useFakeTimers();
    const shell = new FakeShell();
    const { app, set } = await renderApp(shell);
    await settle(4999);
    expect(shell.callsOf('check_for_update')).toHaveLength(0);
    await settle(1);
    expect(shell.callsOf('check_for_update')).toHaveLength(1);
    await set({ settings: settings({ updateChannel: 'test' }) });
    await settle(3000);
    await set({ settings: settings({ updateChannel: 'stable' }) });
    await settle(4999);
    expect(shell.callsOf('check_for_update')).toHaveLength(1);
    await settle(1);
    expect(shell.callsOf('check_for_update')).toHaveLength(2);
    expect(app().state.toasts).toEqual([]);
  });

  it('never runs when the updater cannot verify signatures or the load failed', async () => {
    vi.useFakeTimers();
    const unsigned = new FakeShell({ get_updater_status: { configured: false, signingReady: false, channel: 'stable', endpoint: '', message: '' } });
    await renderApp(unsigned);
    const failed = new FakeShell({ get_monitors: fail('no monitors') });
    await renderApp(failed);
    await settle(20_000);
    expect(unsigned.callsOf('check_for_update')).toHaveLength(0);
    expect(failed.callsOf('check_for_update')).toHaveLength(0);
  });
});

describe('window focus tracking', () => {
  it('follows the window focus and blur events', async () => {
    const { app } = await renderApp();
    window.dispatchEvent(new Event('focus'));
    await settle();
    expect(app().state.windowFocused).toBe(true);
    window.dispatchEvent(new Event('blur'));
    await settle();
    expect(app().state.windowFocused).toBe(false);
  });
});
