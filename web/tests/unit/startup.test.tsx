import { act, renderHook } from '@testing-library/react';
import { StrictMode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { useAppModel } from '../../src/app/useAppModel';
import { defaultSettings } from '../../src/settings/defaults';
import { fail, FakeShell } from './fakeShell';
import { renderApp, settle } from './renderApp';

const startupCommands = ['get_settings', 'get_monitors', 'get_updater_status', 'get_quick_access'];
const subscribedEvents = [
  'tessal-open', 'tessal-hidden', 'window-mode', 'dock-compact', 'navigate',
  'tray-check-update', 'zorvane-notification', 'hotkey-released', 'update-progress',
];

describe('start-up handshake', () => {
  it('sends the loads first, subscribes the nine events one after another, then "frontend_ready" once', async () => {
    const shell = new FakeShell().install();
    shell.holdListens = true;
    const { unmount } = renderHook(() => useAppModel());
    expect(shell.commands().slice(0, 5)).toEqual([...startupCommands, 'event.listen']);

    for (let confirmed = 1; confirmed <= subscribedEvents.length; confirmed++) {
      await act(async () => {});
      expect(shell.callsOf('event.listen')).toHaveLength(confirmed);
      expect(shell.callsOf('frontend_ready')).toHaveLength(0);
      shell.confirmListen();
    }
    await settle();
    expect(shell.callsOf('event.listen').map((call) => call.args.event)).toEqual(subscribedEvents);
    expect(shell.callsOf('frontend_ready')).toHaveLength(1);
    expect(shell.subscribedEvents()).toEqual(subscribedEvents);

    shell.emit('tessal-open');
    await settle();
    expect(shell.callsOf('frontend_ready')).toHaveLength(1);
    unmount();
    expect(shell.subscribedEvents()).toEqual([]);
  });

  it('ends the chain at a failed subscription: no later subscription and no "frontend_ready"', async () => {
    const shell = new FakeShell({ 'event.listen': ({ event }: Record<string, unknown>) => (event === 'navigate' ? fail('refused') : undefined) });
    await renderApp(shell);
    await settle();
    expect(shell.callsOf('event.listen').map((call) => call.args.event)).toEqual(subscribedEvents.slice(0, 5));
    expect(shell.callsOf('frontend_ready')).toHaveLength(0);
  });

  it('removes a subscription that is confirmed only after the unmount, and sends nothing more', async () => {
    const shell = new FakeShell().install();
    shell.holdListens = true;
    const { unmount } = renderHook(() => useAppModel());
    await act(async () => {});
    unmount();
    shell.confirmListen();
    await settle();
    expect(shell.subscribedEvents()).toEqual([]);
    expect(shell.callsOf('event.listen')).toHaveLength(1);
    expect(shell.callsOf('event.unlisten')).toHaveLength(1);
    expect(shell.callsOf('frontend_ready')).toHaveLength(0);
  });

  it('sends "frontend_ready" once also when strict mode mounts the App twice', async () => {
    const shell = new FakeShell().install();
    const { result } = renderHook(() => useAppModel(), { wrapper: StrictMode });
    await settle();
    await settle();
    expect(shell.callsOf('frontend_ready')).toHaveLength(1);
    expect(shell.subscribedEvents()).toEqual(subscribedEvents);
    expect(result.current.state.settingsLoaded).toBe(true);
  });

  it('does not wait for the settings load before "frontend_ready"', async () => {
    let answer: (value: unknown) => void = () => {};
    const shell = new FakeShell({ get_settings: () => new Promise((resolve) => (answer = resolve)) });
    const { app } = await renderApp(shell);
    await settle();
    expect(shell.callsOf('frontend_ready')).toHaveLength(1);
    expect(app().state.settingsLoaded).toBe(false);
    answer(defaultSettings);
    await settle();
    expect(app().state.settingsLoaded).toBe(true);
  });
});

describe('start-up loads', () => {
  it('takes the loaded record, monitors and updater status, and the quick-access answer', async () => {
    const monitors = [{ id: 'DISPLAY1', index: 0 }];
    const quickAccess = { apps: [{ key: 'a', title: 'Editor', path: 'C:\\Editor.exe', kind: 'application', iconDataUrl: null }], folders: [] };
    const shell = new FakeShell({
      get_settings: { ...defaultSettings, tutorialSeen: true, defaultFilter: 'favorites' },
      get_monitors: monitors,
      get_quick_access: quickAccess,
    });
    const { app } = await renderApp(shell);
    const { state } = app();
    expect(state).toMatchObject({ settingsLoaded: true, tessalFilter: 'favorites', monitors, quickAccess, tutorialOpen: false, windowMode: 'compact', windowVisible: false });
    expect(state.updaterStatus?.signingReady).toBe(true);
  });

  it('opens the first-run tutorial in panel mode', async () => {
    const { app } = await renderApp(new FakeShell({ get_settings: defaultSettings }));
    expect(app().state).toMatchObject({ tutorialOpen: true, windowMode: 'panel' });
  });

  it.each(['get_settings', 'get_monitors', 'get_updater_status'])('a failing %s keeps the defaults and shows "Settings recovery"', async (command) => {
    const shell = new FakeShell({ get_settings: { ...defaultSettings, theme: 'void', tutorialSeen: true }, [command]: fail('Settings are temporarily unavailable.') });
    const { app } = await renderApp(shell);
    const { state } = app();
    expect(state.settingsLoaded).toBe(true);
    expect(state.settings).toEqual(defaultSettings);
    expect(state.monitors).toEqual([]);
    expect(state.updaterStatus).toBeNull();
    expect(state.tutorialOpen).toBe(false);
    expect(state.toasts).toEqual([{ id: 1, tone: 'error', title: 'Settings recovery', message: 'Settings are temporarily unavailable.' }]);
  });

  it('warns when the app shortcuts cannot be read', async () => {
    const { app } = await renderApp(new FakeShell({ get_quick_access: fail('Start menu scan failed.') }));
    expect(app().state.toasts).toMatchObject([{ tone: 'warning', title: 'App shortcuts unavailable', message: 'Start menu scan failed.' }]);
  });

  it('drops answers that arrive after the unmount', async () => {
    vi.useFakeTimers();
    let answer: (value: unknown) => void = () => {};
    const shell = new FakeShell({ get_settings: () => new Promise((resolve) => (answer = resolve)) }).install();
    const { unmount } = renderHook(() => useAppModel());
    await settle();
    unmount();
    answer(defaultSettings);
    await settle(1000);
    expect(shell.callsOf('save_settings')).toHaveLength(0);
  });

  it('starts in orbit and visible in the design preview, with the stored record loaded after 30 ms', async () => {
    vi.useFakeTimers();
    window.localStorage.setItem('zorvane-dev-settings', JSON.stringify({ ...defaultSettings, tutorialSeen: true, theme: 'reactor' }));
    const { result } = renderHook(() => useAppModel());
    expect(result.current.state).toMatchObject({ windowMode: 'orbit', windowVisible: true, windowFocused: true, settingsLoaded: false });
    await settle(30);
    expect(result.current.state.settings.theme).toBe('reactor');
    expect(result.current.state.settingsLoaded).toBe(true);
  });
});
