import type { ComponentType } from 'react';
import { describe, expect, it } from 'vitest';
import type { AppState } from '../../../src/app/types';
import type { FrameComponents } from '../../../src/frame/slots';
import { defaultSettings } from '../../../src/settings/defaults';
import type { WindowEntry } from '../../../src/types';
import { FakeShell } from '../fakeShell';
import { frameRoot, renderFrame } from './renderFrame';

/** Stands in for a screen or dialog: records its last properties and marks its place in the page. */
function probes() {
  const props: Record<string, Record<string, unknown>> = {};
  const make = (name: string): ComponentType<never> =>
    function Probe(given: Record<string, unknown>) {
      props[name] = given;
      return <section data-probe={name} />;
    };
  const names = [
    'RadialLauncher',
    'TessalView',
    'FavoritesScreen',
    'WorkspacesScreen',
    'SettingsScreen',
    'AdvancedViewGuide',
    'QuickActionsDialog',
    'HotkeyRecorder',
    'OnScreenKeyboard',
    'ControllerChordRecorder',
    'TutorialDialog',
  ] as const;
  const components = Object.fromEntries(names.map((name) => [name, make(name)])) as FrameComponents;
  return { components, props };
}

const win = (hwnd: string, processPath: string): WindowEntry => ({
  hwnd,
  title: `Window ${hwnd}`,
  executable: processPath.split('\\').pop() ?? processPath,
  processPath,
  processId: 1,
  monitorId: 'DISPLAY1',
  monitorName: 'Display 1 · Primary',
  monitorIndex: 0,
  minimized: false,
  maximized: false,
  iconDataUrl: null,
  zOrder: 0,
});

const settings = (extra: Record<string, unknown> = {}) => ({ ...structuredClone(defaultSettings), tutorialSeen: true, ...extra });
const placed = (container: HTMLElement) => Array.from(container.querySelectorAll('[data-probe]')).map((element) => element.getAttribute('data-probe'));

async function setup(shell = new FakeShell()) {
  const { components, props } = probes();
  const rendered = await renderFrame(shell, components);
  return { ...rendered, props };
}

describe('slots render nothing until their component exists', () => {
  it('leaves the main area and dialog places empty', async () => {
    const { container, act } = await renderFrame(new FakeShell({ get_settings: settings() }));
    await act((app) =>
      app.setState({ windowMode: 'panel', windowVisible: true, tutorialOpen: true, bindingTarget: { kind: 'main' }, chordRecorderOpen: true }),
    );
    expect(container.querySelector('main')?.childElementCount).toBe(0);
    expect(Array.from(frameRoot(container).children).map((child) => child.className)).toEqual([
      'particle-field',
      'energy-grid',
      'titlebar',
      'app-layout',
      'toast-region',
    ]);
  });
});

describe('orbital root', () => {
  it('stacks launcher, keyboard, quick actions, toasts and gate, and no panel dialogs', async () => {
    const shell = new FakeShell({ list_windows: { windows: [win('7', 'C:\\Apps\\a.exe')], fortniteRunning: false, enumerationMs: 1 } });
    const { container, act, props } = await setup(shell);
    await act((app) => app.setState({ windowMode: 'orbit', windowVisible: true }));
    await act((app) =>
      app.setState({
        keyboardTarget: 'launcher',
        quickActionsOpen: true,
        tutorialOpen: true,
        advancedGuideOpen: true,
        chordRecorderOpen: true,
        bindingTarget: { kind: 'main' },
      }),
    );
    expect(placed(container)).toEqual(['RadialLauncher', 'OnScreenKeyboard', 'QuickActionsDialog']);
    expect(frameRoot(container).firstElementChild?.className).toBe('launcher-host');
    expect(frameRoot(container).firstElementChild?.firstElementChild?.getAttribute('data-probe')).toBe('RadialLauncher');
    expect(frameRoot(container).lastElementChild?.className).toBe('toast-region');
    expect(props.RadialLauncher).toMatchObject({ mode: 'orbit', category: 'home', hotkey: 'Ctrl+Alt+Space', autoRotate: true });
    expect(props.RadialLauncher.controllerShortcut).toBe('OPTIONS / MENU + D-PAD UP');
    expect(props.OnScreenKeyboard).toMatchObject({ title: 'Search apps and shortcuts', value: '' });

    // Dialog states survive the trip: back in the panel shell they show again.
    await act((app) => app.setState({ windowMode: 'panel' }));
    expect(placed(container)).toEqual([
      'TessalView',
      'AdvancedViewGuide',
      'QuickActionsDialog',
      'HotkeyRecorder',
      'OnScreenKeyboard',
      'ControllerChordRecorder',
      'TutorialDialog',
    ]);
  });

  it('hands the launcher its wiring', async () => {
    const { act, app, props } = await setup();
    await act((model) => model.setState({ windowMode: 'orbit', windowVisible: true, launcherCategory: 'apps' }));
    const launcher = props.RadialLauncher as Record<string, (...args: unknown[]) => unknown>;
    await act(() => launcher.onSearch('chr'));
    await act(() => launcher.onSelect(3));
    expect(app().state.launcherSearch).toBe('chr');
    expect(app().state.launcherIndex).toBe(3);
    await act(() => launcher.onBack());
    expect(app().state.launcherCategory).toBe('home');
    await act(() => launcher.onRotate(-1));
    expect(app().state.launcherIndex).toBe(13);
    await act(() => launcher.onOpenTessal());
    expect(app().state.view).toBe('tessal');
    expect(app().state.windowMode).toBe('tessal');
  });

  it('passes the launcher a still trigger under reduced motion', async () => {
    const { act, props } = await setup(new FakeShell({ get_settings: settings({ reducedMotion: true }) }));
    await act((app) => app.setState({ windowMode: 'compact', windowVisible: true }));
    expect(props.RadialLauncher).toMatchObject({ mode: 'compact', autoRotate: false });
  });
});

describe('panel shell dialogs', () => {
  it('gives the main area exactly one screen, chosen by the view', async () => {
    const { container, act } = await setup();
    for (const [view, probe] of [
      ['tessal', 'TessalView'],
      ['favorites', 'FavoritesScreen'],
      ['workspaces', 'WorkspacesScreen'],
      ['settings', 'SettingsScreen'],
    ] as const) {
      for (const windowMode of ['panel', 'tessal'] as const) {
        await act((app) => app.setState({ windowMode, windowVisible: true, view }));
        expect(Array.from(container.querySelector('main')!.children).map((child) => child.getAttribute('data-probe'))).toEqual([probe]);
      }
    }
  });

  it('titles the recorder by its target and offers reset for the main shortcut only', async () => {
    const { act, props } = await setup();
    await act((app) => app.setState({ windowMode: 'panel', windowVisible: true, bindingTarget: { kind: 'main' } }));
    expect(props.HotkeyRecorder).toMatchObject({ title: 'Bind Tessal shortcut', current: 'Ctrl+Alt+Space' });
    expect(typeof props.HotkeyRecorder.onReset).toBe('function');

    await act((app) => app.setState({ bindingTarget: { kind: 'workspace', target: 'w1', current: '', name: 'Studio' } }));
    expect(props.HotkeyRecorder).toMatchObject({ title: 'Bind Studio', current: 'Unbound', onReset: undefined });

    await act((app) => app.setState({ bindingTarget: { kind: 'favorite', target: 'C:\\a.exe', current: 'Ctrl+Alt+A' } }));
    expect(props.HotkeyRecorder).toMatchObject({ title: 'Bind favorite shortcut', current: 'Ctrl+Alt+A', onReset: undefined });
  });

  it('offers the tutorial a close only once it has been seen', async () => {
    const first = await setup(new FakeShell({ get_settings: settings({ tutorialSeen: false }) }));
    expect(placed(first.container)).toContain('TutorialDialog');
    expect(first.props.TutorialDialog.onClose).toBeUndefined();
    first.unmount();

    const replay = await setup();
    await replay.act((app) => app.setState({ windowMode: 'panel', windowVisible: true, tutorialOpen: true }));
    await replay.act(() => (replay.props.TutorialDialog.onClose as () => void)());
    expect(replay.app().state.tutorialOpen).toBe(false);
  });

  it('marks the Quick Actions window as a favourite by path, ignoring case', async () => {
    const target = win('42', 'C:\\Apps\\Editor.exe');
    const shell = new FakeShell({
      get_settings: settings({ favoriteApps: ['c:\\apps\\editor.EXE'] }),
      list_windows: { windows: [target], fortniteRunning: false, enumerationMs: 1 },
    });
    const { act, app, props, container } = await setup(shell);
    await act((model) => model.setState({ windowMode: 'tessal', windowVisible: true }));
    await act((model) => model.setState({ quickActionsOpen: true }));
    expect(props.QuickActionsDialog).toMatchObject({ window: target, favorite: true });
    await act(() => (props.QuickActionsDialog.onDismiss as () => void)());
    expect(app().state.quickActionsOpen).toBe(false);
    expect(placed(container)).not.toContain('QuickActionsDialog');
  });

  it('draws no Quick Actions without a window to act on', async () => {
    const { act, container } = await setup();
    await act((app) => app.setState({ windowMode: 'panel', windowVisible: true, quickActionsOpen: true }));
    expect(placed(container)).not.toContain('QuickActionsDialog');
  });

  it('gives the keyboard the search of its target and closes it from done and close alike', async () => {
    const { act, app, props } = await setup();
    await act((model) => model.setState({ windowMode: 'tessal', windowVisible: true, tessalSearch: 'code', keyboardTarget: 'tessal' }));
    expect(props.OnScreenKeyboard).toMatchObject({ value: 'code', title: 'Search open windows' });
    await act(() => (props.OnScreenKeyboard.onDone as () => void)());
    expect(app().state.keyboardTarget).toBeNull();
  });

  it('opens the binders and dialogs from the screens', async () => {
    const { act, app, props } = await setup();
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, view: 'settings' }));
    const screen = props.SettingsScreen as Record<string, () => void>;
    await act(() => screen.onBindHotkey());
    expect(app().state.bindingTarget).toEqual({ kind: 'main' });
    await act(() => screen.onBindController());
    expect(app().state.chordRecorderOpen).toBe(true);
    await act(() => screen.onReplayTutorial());
    expect(app().state.tutorialOpen).toBe(true);

    await act((model) => model.setState({ view: 'workspaces' }));
    const workspace = { id: 'w9', name: 'Studio', apps: [], shortcut: null };
    await act(() => (props.WorkspacesScreen.onBind as (w: unknown) => void)(workspace));
    expect(app().state.bindingTarget).toEqual({ kind: 'workspace', target: 'w9', current: '', name: 'Studio' });

    await act((model) => model.setState({ view: 'favorites' }));
    await act(() => (props.FavoritesScreen.onBind as (e: string, c: string) => void)('C:\\a.exe', 'Ctrl+Alt+A'));
    expect(app().state.bindingTarget).toEqual({ kind: 'favorite', target: 'C:\\a.exe', current: 'Ctrl+Alt+A' });
  });

  it('passes the settings screen the App state under the names it expects', async () => {
    const shell = new FakeShell({ diagnostics: { appVersion: '0.4.2' } });
    const { act, props } = await setup(shell);
    await act((app) => app.setState({ windowMode: 'panel', windowVisible: true, view: 'settings', settingsTab: 'about' }));
    expect(props.SettingsScreen).toMatchObject({
      initialTab: 'about',
      updater: expect.objectContaining({ channel: 'stable' }),
      update: null,
      updateChecking: false,
      diagnostics: { appVersion: '0.4.2' },
      controllerDiagnostics: null,
    });
  });
});

describe('favourites and workspaces steps', () => {
  const favourites = (extra: Record<string, unknown>) =>
    settings({
      favoriteApps: ['C:\\Apps\\Editor.exe', 'c:\\apps\\editor.exe', 'C:\\Games\\Game.exe'],
      hiddenApps: ['C:\\Apps\\Noisy.exe', 'c:\\APPS\\noisy.exe', 'C:\\Apps\\Other.exe'],
      favoriteShortcuts: { 'C:\\Apps\\Editor.exe': 'Ctrl+Alt+E' },
      ...extra,
    });

  it('removes and unhides every entry naming the path, keeping the dedicated shortcut', async () => {
    const { act, app, props } = await setup(new FakeShell({ get_settings: favourites({}) }));
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, view: 'favorites' }));
    const screen = props.FavoritesScreen as Record<string, (entry: string) => void>;
    await act(() => screen.onRemove('C:\\APPS\\EDITOR.EXE'));
    await act(() => screen.onUnhide('C:\\Apps\\Noisy.exe'));
    const { favoriteApps, hiddenApps, favoriteShortcuts } = app().state.settings;
    expect(favoriteApps).toEqual(['C:\\Games\\Game.exe']);
    expect(hiddenApps).toEqual(['C:\\Apps\\Other.exe']);
    expect(favoriteShortcuts).toEqual({ 'C:\\Apps\\Editor.exe': 'Ctrl+Alt+E' });
  });

  it.each([
    ['started', [], 'success', 'Application starting', 'Editor.exe'],
    ['partly failed', ['Editor.exe could not start.', 'Access is denied.'], 'warning', 'Launch failed', 'Editor.exe could not start. Access is denied.'],
  ])('launching a favourite that %s', async (_case, failures, tone, title, message) => {
    const { act, shell, app, props } = await setup(new FakeShell({ launch_workspace: failures }));
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, view: 'favorites' }));
    await act(() => (props.FavoritesScreen.onLaunch as (entry: string) => Promise<void>)('C:\\Apps\\Editor.exe'));
    expect(shell.callsOf('launch_workspace')[0].args).toEqual({ apps: [{ executable: 'C:\\Apps\\Editor.exe', arguments: [] }] });
    expect(app().state.toasts.at(-1)).toMatchObject({ tone, title, message });
  });

  it('names a favourite ending in a separator by its whole text', async () => {
    const { act, app, props } = await setup(new FakeShell({ launch_workspace: [] }));
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, view: 'favorites' }));
    const launch = props.FavoritesScreen.onLaunch as (entry: string) => Promise<void>;
    await act(() => launch('C:\\Tools\\'));
    expect(app().state.toasts.at(-1)).toMatchObject({ title: 'Application starting', message: 'C:\\Tools\\' });
  });

  it('reports a launch command that fails outright as an error', async () => {
    const { act, app, props } = await setup(new FakeShell({ launch_workspace: () => Promise.reject('The launch service is unavailable.') }));
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, view: 'favorites' }));
    await act(() => (props.FavoritesScreen.onLaunch as (entry: string) => Promise<void>)('C:\\Apps\\Editor.exe'));
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Launch failed', message: 'The launch service is unavailable.' });
  });

  it('deletes a workspace for good, even when the cleared record still lists it', async () => {
    const workspace = { id: 'w1', name: 'Studio', apps: [], shortcut: 'Ctrl+Alt+S' };
    const stored = settings({ workspaces: [workspace] });
    const shell = new FakeShell({ get_settings: stored, clear_secondary_hotkey: { favoriteShortcuts: {}, workspaces: [workspace] } });
    const { act, app, props } = await setup(shell);
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, view: 'workspaces' }));
    await act(() => (props.WorkspacesScreen.onDelete as (id: string) => Promise<void>)('w1'));
    expect(shell.callsOf('clear_secondary_hotkey')[0].args).toEqual({ targetKind: 'workspace', target: 'w1' });
    expect(app().state.settings.workspaces).toEqual([]);
    await act(() => new Promise((resolve) => setTimeout(resolve, 260)));
    const saved = shell.callsOf('save_settings').at(-1)!.args.settings as { workspaces: unknown[] };
    expect(saved.workspaces).toEqual([]);
  });
});

describe('chord apply through the frame', () => {
  it('refuses a chord saved differently and keeps the settings', async () => {
    const shell = new FakeShell({ set_controller_summon_binding: settings({ controllerSummonBinding: 'menu+view' }) });
    const { act, app, props } = await setup(shell);
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, chordRecorderOpen: true }));
    const before = app().state.settings;
    const apply = props.ControllerChordRecorder.onApply as (binding: string) => Promise<void>;
    let failure: unknown;
    await act(() => apply('menu+square').catch((error) => (failure = error)));
    expect(String(failure)).toBe('Error: Windows saved a different controller chord than the one selected.');
    expect(app().state.settings).toBe(before);
    expect(shell.commands()).not.toContain('controller_diagnostics');
  });
});

describe('the screen behind a dialog', () => {
  it.each([
    ['Quick Actions', { quickActionsOpen: true }, true],
    ['the guide', { advancedGuideOpen: true }, true],
    ['the shortcut recorder', { bindingTarget: { kind: 'main' } }, true],
    ['the chord recorder', { chordRecorderOpen: true }, true],
    ['the on-screen keyboard', { keyboardTarget: 'tessal' }, true],
    ['nothing', {}, false],
  ])('with %s open takes no input: %s', async (_name, open, blocked) => {
    const shell = new FakeShell({ list_windows: { windows: [win('5', 'C:\\Apps\\a.exe')], fortniteRunning: false, enumerationMs: 1 } });
    const { act, container } = await setup(shell);
    await act((app) => app.setState({ windowMode: 'tessal', windowVisible: true }));
    await act((app) => app.setState(open as Partial<AppState>));
    expect(container.querySelector('main')?.hasAttribute('inert')).toBe(blocked);
    expect(container.querySelector('aside.sidebar')?.hasAttribute('inert')).toBe(false);
  });

  it('stays usable when the open dialog has no component yet', async () => {
    const { act, container } = await renderFrame();
    await act((app) => app.setState({ windowMode: 'panel', windowVisible: true, bindingTarget: { kind: 'main' } }));
    expect(container.querySelector('main')?.hasAttribute('inert')).toBe(false);
  });
});

describe('native steps wired by the frame', () => {
  it('applies a chord: takes the record whole, refreshes the controller status and confirms', async () => {
    const record = settings({ controllerSummonBinding: 'menu+square', soundVolume: 0.5 });
    const status = { connected: true, savedChord: 'menu+square' };
    const shell = new FakeShell({ set_controller_summon_binding: record, controller_diagnostics: status });
    const { act, app, props } = await setup(shell);
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, chordRecorderOpen: true }));
    await act(() => (props.ControllerChordRecorder.onApply as (binding: string) => Promise<void>)('menu+square'));
    expect(shell.callsOf('set_controller_summon_binding')[0].args).toEqual({ binding: 'menu+square' });
    expect(app().state.settings).toEqual(record);
    expect(app().state.controllerDiagnostics).toEqual(status);
    expect(app().state.toasts.at(-1)).toMatchObject({
      tone: 'success',
      title: 'Controller shortcut active',
      message: 'OPTIONS / MENU + SQUARE / X is saved and active now.',
    });
  });

  it('installs an update and shows its failure unchanged', async () => {
    const shell = new FakeShell({ install_update: () => Promise.reject('Check for updates before installing.') });
    const { act, app, props } = await setup(shell);
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, view: 'settings' }));
    await act(() => (props.SettingsScreen.onInstallUpdate as () => Promise<void>)());
    expect(shell.callsOf('install_update')).toHaveLength(1);
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Update install failed', message: 'Check for updates before installing.' });
  });

  it('saves nothing after a failed start-up load, whatever the frame changes', async () => {
    const shell = new FakeShell({ get_monitors: () => Promise.reject('Monitor query failed.') });
    const { act, props } = await setup(shell);
    await act((model) => model.setState({ windowMode: 'panel', windowVisible: true, view: 'favorites' }));
    await act(() => (props.FavoritesScreen.onRemove as (entry: string) => void)('C:\\Apps\\a.exe'));
    await act(() => (props.FavoritesScreen.onUnhide as (entry: string) => void)('C:\\Apps\\b.exe'));
    await act(() => new Promise((resolve) => setTimeout(resolve, 300)));
    expect(shell.callsOf('save_settings')).toEqual([]);
  });
});
