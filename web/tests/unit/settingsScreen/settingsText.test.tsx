import { render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { SettingsScreenProps } from '../../../src/frame/slots';
import { defaultSettings } from '../../../src/settings/defaults';
import { SettingsScreen } from '../../../src/settingsScreen/SettingsScreen';
import { controllerDiagnosticsCells, millisecondsText } from '../../../src/settingsScreen/settingsText';
import type { ControllerStatus, DiagnosticsReport, UpdaterStatus } from '../../../src/types';

export function screenProps(extra: Partial<SettingsScreenProps> = {}): SettingsScreenProps {
  const noop = () => {};
  return {
    settings: defaultSettings,
    monitors: [],
    initialTab: 'about',
    updater: null,
    update: null,
    updateChecking: false,
    diagnostics: null,
    controllerDiagnostics: null,
    updateSettings: noop,
    onTab: noop,
    onBindHotkey: noop,
    onBindController: noop,
    onTestControllerShortcut: noop,
    onHotkeyEnabled: noop,
    onTriggerHidden: noop,
    onTriggerLocked: noop,
    onResetTriggerPosition: noop,
    onAutostart: noop,
    onUpdateChannel: noop,
    onExport: noop,
    onExportDiagnostics: noop,
    onImport: noop,
    onReplayTutorial: noop,
    onTestSound: noop,
    onCheckUpdate: noop,
    onInstallUpdate: noop,
    onRefreshDiagnostics: noop,
    ...extra,
  };
}

const cellValues = (root: HTMLElement) =>
  Array.from(root.querySelectorAll('.diagnostics-grid span')).map((cell) => [
    cell.querySelector('small')?.textContent,
    cell.querySelector('strong')?.textContent,
  ]);

describe('durations', () => {
  it.each([
    [83.42, '83.4 ms'],
    [0.25, '0.3 ms'],
    [1.45, '1.5 ms'],
    [0.05, '0.1 ms'],
    [0.04, '0.0 ms'],
    [12, '12.0 ms'],
    [9.96, '10.0 ms'],
    [0, 'Not measured'],
    [null, 'Not measured'],
    [Number.NaN, 'Not measured'],
  ])('%s reads %s', (value, text) => {
    expect(millisecondsText(value)).toBe(text);
  });

  it('shows the six About cells in order', () => {
    const diagnostics: DiagnosticsReport = {
      appVersion: '0.4.1',
      os: 'windows',
      architecture: 'x86_64',
      monitorCount: 2,
      visibleWindowCount: 14,
      fortniteRunning: false,
      hotkeyRegistered: false,
      updaterConfigured: true,
      signingReady: true,
      uptimeSeconds: 3,
      lastOpenMs: 0.25,
      lastEnumerationMs: null,
    };
    const { container } = render(<SettingsScreen {...screenProps({ diagnostics })} />);
    expect(cellValues(container)).toEqual([
      ['APP VERSION', '0.4.1'],
      ['HOTKEY', 'Unavailable'],
      ['MONITORS', '2'],
      ['ELIGIBLE WINDOWS', '14'],
      ['OPEN LATENCY', '0.3 ms'],
      ['ENUMERATION', 'Not measured'],
    ]);
  });
});

const status = (extra: Partial<ControllerStatus>): ControllerStatus => ({
  connected: false,
  controllerName: 'No controller detected',
  backend: 'None',
  liveButtons: [],
  capturedChord: null,
  savedChord: 'menu+dpad-down',
  neutral: true,
  latched: false,
  lastTestResult: null,
  ...extra,
});

describe('controller cells', () => {
  it.each<[string, ControllerStatus | null, string[]]>([
    ['none yet', null, ['Checking…', 'Checking…', 'OPTIONS / MENU + D-PAD UP', 'Neutral', 'Armed', 'None']],
    ['the native default', status({}), ['No controller detected', 'None', 'OPTIONS / MENU + D-PAD DOWN', 'Neutral', 'Armed', 'None']],
    [
      'live buttons in the native order',
      status({ controllerName: 'Pad', backend: 'XInput', liveButtons: ['Cross / A', 'Circle / B'], neutral: false }),
      ['Pad', 'XInput', 'OPTIONS / MENU + D-PAD DOWN', 'Cross / A + Circle / B', 'Waiting for neutral', 'None'],
    ],
    ['waiting for neutral', status({ neutral: false }), ['No controller detected', 'None', 'OPTIONS / MENU + D-PAD DOWN', 'Neutral', 'Waiting for neutral', 'None']],
    [
      'latched, whatever neutral says',
      status({ latched: true, neutral: true, capturedChord: 'menu+square' }),
      ['No controller detected', 'None', 'OPTIONS / MENU + D-PAD DOWN', 'Neutral', 'Latched—release all input', 'OPTIONS / MENU + SQUARE / X'],
    ],
    ['an unknown chord and empty texts', status({ controllerName: '', backend: '', savedChord: 'menu+nose' }), ['Checking…', 'Checking…', 'OPTIONS / MENU + D-PAD UP', 'Neutral', 'Armed', 'None']],
  ])('%s', (_, value, expected) => {
    expect(controllerDiagnosticsCells(value).map((cell) => cell.value)).toEqual(expected);
  });

  it('shows the test result and the fallback callout only when the answer calls for them', () => {
    const props = (value: ControllerStatus | null) => screenProps({ initialTab: 'audio', controllerDiagnostics: value });
    const { container, rerender } = render(<SettingsScreen {...props(null)} />);
    expect(container.querySelector('.controller-test-result, .info-callout')).toBeNull();
    rerender(<SettingsScreen {...props(status({ backend: 'XInput', lastTestResult: 'Armed: <b>press</b>' }))} />);
    expect(container.querySelector('.controller-test-result')?.textContent).toBe('Armed: <b>press</b>');
    expect(container.querySelector('.info-callout')).toBeNull();
    rerender(<SettingsScreen {...props(status({ backend: 'WebView Gamepad API' }))} />);
    expect(container.querySelector('.info-callout')?.textContent).toContain('not exposed to XInput');
    expect(cellValues(container).map(([label]) => label)).toEqual(['CONTROLLER', 'BACKEND', 'SAVED CHORD', 'LIVE BUTTONS', 'LATCH', 'CAPTURED NOW']);
  });
});

const updater = (signingReady: boolean, message = 'Stable channel armed.'): UpdaterStatus => ({
  configured: true,
  signingReady,
  channel: 'stable',
  endpoint: 'https://feed',
  message,
});

describe('updater card', () => {
  const notes = 'Fixes.';
  it.each<[string, Partial<SettingsScreenProps>, { cls: string; h3: string; p: string; rest: string }]>([
    ['none yet', {}, { cls: 'updater-status unsigned', h3: 'Updater not signed in this build', p: 'Reading update configuration…', rest: 'Check now' }],
    ['unsigned', { updater: updater(false, 'No key.') }, { cls: 'updater-status unsigned', h3: 'Updater not signed in this build', p: 'No key.', rest: 'Check now' }],
    ['checking', { updater: updater(true), updateChecking: true }, { cls: 'updater-status ready', h3: 'Automatic updates are ready', p: 'Stable channel armed.', rest: 'Checking…' }],
    ['current', { updater: updater(true, '') }, { cls: 'updater-status ready', h3: 'Automatic updates are ready', p: 'Reading update configuration…', rest: 'Check now' }],
    [
      'an update with notes',
      { updater: updater(true), update: { version: '0.5.0', currentVersion: '0.4.2', notes, date: null } },
      { cls: 'updater-status ready', h3: 'Automatic updates are ready', p: 'Stable channel armed.', rest: 'v0.5.0 is availableFixes.Install and restart' },
    ],
    [
      'an update without notes',
      { updater: updater(true), update: { version: '0.5.0', currentVersion: '0.4.2', notes: '', date: null } },
      { cls: 'updater-status ready', h3: 'Automatic updates are ready', p: 'Stable channel armed.', rest: 'v0.5.0 is availableRelease notes were not provided.Install and restart' },
    ],
  ])('%s', (_, extra, expected) => {
    const { container } = render(<SettingsScreen {...screenProps(extra)} />);
    const card = container.querySelector('.updater-card') as HTMLElement;
    const status = card.firstElementChild as HTMLElement;
    expect(status.className).toBe(expected.cls);
    expect(status.querySelector('h3')?.textContent).toBe(expected.h3);
    expect(status.querySelector('p')?.textContent).toBe(expected.p);
    expect(status.querySelector('.updater-channel')?.textContent).toBe('Channel: Stable releases - checks automatically after launch');
    expect(card.lastElementChild?.textContent?.trim()).toBe(expected.rest);
    const check = within(card).queryByRole('button', { name: /Check/ });
    if (check) {
      expect((check as HTMLButtonElement).disabled).toBe(extra.updateChecking === true);
      expect(check.querySelector('svg')?.classList.contains('spin')).toBe(extra.updateChecking === true);
    }
  });

  it('names the channel from the settings, not from the status', () => {
    render(<SettingsScreen {...screenProps({ updater: updater(true), settings: { ...defaultSettings, updateChannel: 'test' } })} />);
    expect(screen.getByText(/^Channel:/).textContent).toBe('Channel: Updater test - checks automatically after launch');
  });

  it('fires each action row button once', () => {
    const handlers = { onExport: vi.fn(), onExportDiagnostics: vi.fn(), onImport: vi.fn(), onReplayTutorial: vi.fn() };
    render(<SettingsScreen {...screenProps(handlers)} />);
    for (const [name, handler] of [
      ['Export settings', handlers.onExport],
      ['Export diagnostics', handlers.onExportDiagnostics],
      ['Import settings', handlers.onImport],
      ['Replay tutorial', handlers.onReplayTutorial],
    ] as const) {
      screen.getByRole('button', { name }).click();
      expect(handler).toHaveBeenCalledTimes(1);
    }
  });
});

describe('frame', () => {
  it('an unknown tab marks none and leaves the content column empty', () => {
    const { container } = render(<SettingsScreen {...screenProps({ initialTab: 'privacy' as SettingsScreenProps['initialTab'] })} />);
    expect(container.querySelectorAll('.settings-tabs button')).toHaveLength(5);
    expect(container.querySelector('.settings-tabs .active, .settings-tabs [aria-current]')).toBeNull();
    expect(container.querySelector('.settings-content')?.childElementCount).toBe(0);
  });

  it('edits go through updateSettings as new records, the same value and the nested profile included', () => {
    const updateSettings = vi.fn();
    render(<SettingsScreen {...screenProps({ initialTab: 'fortnite', updateSettings })} />);
    screen.getByRole('switch', { name: 'Enable Fortnite detection' }).click();
    const next = updateSettings.mock.calls[0][0](defaultSettings);
    expect(next).not.toBe(defaultSettings);
    expect(next.fortnite).toEqual({ ...defaultSettings.fortnite, enabled: true });
    expect(defaultSettings.fortnite.enabled).toBe(false);
  });
});
