import { describe, expect, it, vi } from 'vitest';
import type { AppState } from '../../src/app/types';
import { defaultSettings } from '../../src/settings/defaults';
import { fail, FakeShell } from './fakeShell';
import { renderApp, settle } from './renderApp';

async function inMode(windowMode: AppState['windowMode'], extra: Partial<AppState> = {}, shell = new FakeShell()) {
  const harness = await renderApp(shell);
  await harness.set({ windowMode, windowVisible: true, ...extra });
  shell.calls = [];
  return harness;
}

describe('goBack closes one layer at a time', () => {
  it.each<[string, Partial<AppState>, Partial<AppState>]>([
    ['Quick Actions first, before the binder', { quickActionsOpen: true, bindingTarget: { kind: 'main' } }, { quickActionsOpen: false, bindingTarget: { kind: 'main' } }],
    ['the chord recorder', { chordRecorderOpen: true, bindingTarget: { kind: 'main' } }, { chordRecorderOpen: false, bindingTarget: { kind: 'main' } }],
    ['the shortcut binder', { bindingTarget: { kind: 'main' }, advancedGuideOpen: true }, { bindingTarget: null, advancedGuideOpen: true }],
    ['the guide', { advancedGuideOpen: true, tutorialOpen: true }, { advancedGuideOpen: false, tutorialOpen: true }],
  ])('%s', async (_label, open, after) => {
    const { app, run, shell } = await inMode('panel', open);
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ ...after, windowMode: 'panel' });
    // Closing a layer sends nothing but the preview loop's own clearing.
    expect(shell.calls.filter((call) => call.command !== 'clear_previews')).toEqual([]);
  });

  it('closes a replayed tutorial', async () => {
    const { app, run } = await inMode('panel', { tutorialOpen: true });
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ tutorialOpen: false, windowMode: 'panel' });
  });

  const firstRun = { tutorialOpen: true, settings: { ...defaultSettings, tutorialSeen: false } };
  it.each<[string, Partial<AppState>, Partial<AppState>]>([
    ['alone', {}, {}],
    ['under Quick Actions', { quickActionsOpen: true }, { quickActionsOpen: false }],
    ['under the chord recorder', { chordRecorderOpen: true }, { chordRecorderOpen: false }],
    ['under the binder', { bindingTarget: { kind: 'main' } }, { bindingTarget: null }],
    ['under the guide', { advancedGuideOpen: true }, { advancedGuideOpen: false }],
  ])('leaves the first-run tutorial open, %s, without a history step or a mode change', async (_label, open, after) => {
    const { app, run, shell } = await inMode('panel', { ...firstRun, view: 'settings', ...open });
    app().refs.historyStack.push({ windowMode: 'tessal', view: 'tessal', settingsTab: 'general', launcherCategory: 'home' });
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ ...after, tutorialOpen: true, windowMode: 'panel', view: 'settings' });
    expect(app().refs.historyStack).toHaveLength(1);
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ tutorialOpen: true, windowMode: 'panel', view: 'settings' });
    expect(app().refs.historyStack).toHaveLength(1);
    expect(shell.calls.filter((call) => call.command !== 'clear_previews')).toEqual([]);
  });

  it('ignores Back for 500 ms after a tessal wheel step', async () => {
    vi.useFakeTimers();
    const { app, run } = await inMode('tessal');
    app().refs.backGuardUntil = performance.now() + 500;
    await settle(300);
    await run((model) => model.goBack());
    expect(app().state.windowMode).toBe('tessal');
    await settle(300);
    await run((model) => model.goBack());
    expect(app().state.windowMode).toBe('orbit');
  });

  it('settings tab and view come back from the history, then orbit, then the trigger', async () => {
    const { app, run, shell } = await inMode('tessal');
    await run((model) => model.showView('settings'));
    await run((model) => model.setSettingsTab('about'));
    expect(app().state).toMatchObject({ view: 'settings', settingsTab: 'about', windowMode: 'panel' });

    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ view: 'settings', settingsTab: 'general', windowMode: 'panel' });
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ view: 'tessal', windowMode: 'tessal', windowVisible: true });
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ windowMode: 'orbit', launcherCategory: 'home' });
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: true });
    expect(shell.callsOf('clear_previews').length).toBeGreaterThan(0);
    const ignored = ['diagnostics', 'list_windows', 'clear_previews', 'save_settings'];
    expect(shell.commands().filter((command) => !ignored.includes(command))).toEqual([
      'set_window_mode', 'set_window_mode', 'set_window_mode', 'set_window_mode', 'collapse_dock',
    ]);
    expect(shell.callsOf('set_window_mode').map((call) => call.args.mode)).toEqual(['panel', 'panel', 'tessal', 'orbit']);
  });

  it('restores a compact snapshot as shown unless the trigger is hidden', async () => {
    const { app, run } = await inMode('compact', { settings: { ...defaultSettings, triggerHidden: true } });
    app().refs.historyStack.push({ windowMode: 'compact', view: 'tessal', settingsTab: 'general', launcherCategory: 'home' });
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: false });
  });

  it('from a launcher category returns home with an empty search; from home collapses to the trigger', async () => {
    const { app, run, shell } = await inMode('orbit', { launcherCategory: 'apps', launcherSearch: 'code', launcherIndex: 3 });
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ windowMode: 'orbit', launcherCategory: 'home', launcherSearch: '', launcherIndex: 0 });
    await run((model) => model.goBack());
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: true, launcherCategory: 'home' });
    expect(shell.callsOf('collapse_dock')).toHaveLength(1);
  });
});

describe('modes, views and history', () => {
  it('changes its own state before the native side answers and keeps it when the request fails', async () => {
    const { app, run } = await inMode('orbit', { armedMinimize: { armed: true, window: null } }, new FakeShell({ set_window_mode: fail('The Tessal window is unavailable.') }));
    await run((model) => model.changeWindowMode('tessal'));
    expect(app().state).toMatchObject({ windowMode: 'tessal', windowVisible: true, armedMinimize: { armed: false } });
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Window mode failed', message: 'The Tessal window is unavailable.' });
  });

  it('collapses to the trigger, hidden with the trigger, and reports a failed collapse', async () => {
    const shell = new FakeShell({ collapse_dock: fail('Dock failed.') });
    const { app, run } = await inMode('orbit', { launcherCategory: 'apps', launcherSearch: 'x', settings: { ...defaultSettings, triggerHidden: true } }, shell);
    app().refs.historyStack.push({ windowMode: 'panel', view: 'tessal', settingsTab: 'general', launcherCategory: 'home' });
    await run((model) => model.collapseToTrigger());
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: false, launcherCategory: 'home', launcherSearch: 'x' });
    expect(app().refs.historyStack).toEqual([]);
    expect(app().state.toasts.at(-1)).toMatchObject({ tone: 'error', title: 'Dock could not collapse', message: 'Dock failed.' });
  });

  it('showView to what is shown pushes nothing but still clears the previews', async () => {
    const { app, run, shell } = await inMode('tessal', { previewStates: { '1': { hwnd: '1', live: true, reason: null } } });
    await run((model) => model.showView('tessal'));
    expect(app().refs.historyStack).toEqual([]);
    expect(app().state.previewStates).toEqual({});
    expect(shell.commands()).toContain('clear_previews');
    expect(shell.callsOf('set_window_mode')).toHaveLength(0);
  });

  it('keeps only the 32 newest snapshots and skips repeats', async () => {
    const { app, run } = await inMode('panel', { view: 'settings' });
    const tabs = ['general', 'appearance', 'audio', 'fortnite', 'about'] as const;
    for (let step = 1; step <= 40; step++) await run((model) => model.setSettingsTab(tabs[step % tabs.length]));
    await run((model) => model.pushHistory());
    await run((model) => model.pushHistory());
    const stack = app().refs.historyStack;
    expect(stack).toHaveLength(32);
    expect(stack.at(-1)).toEqual({ windowMode: 'panel', view: 'settings', settingsTab: tabs[0], launcherCategory: 'home' });
    expect(stack.at(-2)!.settingsTab).toBe(tabs[4]);
  });

  it('launcherBack drops one history entry without restoring it, or collapses from home', async () => {
    const { app, run } = await inMode('orbit', { launcherCategory: 'windows', launcherSearch: 'a', launcherIndex: 2 });
    app().refs.historyStack.push({ windowMode: 'panel', view: 'favorites', settingsTab: 'general', launcherCategory: 'home' });
    app().refs.historyStack.push({ windowMode: 'orbit', view: 'tessal', settingsTab: 'general', launcherCategory: 'home' });
    await run((model) => model.launcherBack());
    expect(app().state).toMatchObject({ windowMode: 'orbit', launcherCategory: 'home', launcherSearch: '', launcherIndex: 0, view: 'tessal' });
    expect(app().refs.historyStack).toHaveLength(1);
    await run((model) => model.launcherBack());
    expect(app().state.windowMode).toBe('compact');
  });
});

describe('collapse when another application takes the focus', () => {
  async function autoCollapse(extra: Partial<AppState> = {}) {
    vi.useFakeTimers();
    const harness = await inMode('orbit', { settings: { ...defaultSettings, tutorialSeen: true, dockAutoCollapse: true }, ...extra });
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    return harness;
  }

  it('collapses 220 ms after a blur', async () => {
    const { app, shell } = await autoCollapse();
    await settle(1000);
    window.dispatchEvent(new Event('blur'));
    await settle(219);
    expect(app().state.windowMode).toBe('orbit');
    await settle(1);
    expect(app().state.windowMode).toBe('compact');
    expect(shell.callsOf('collapse_dock')).toHaveLength(1);
  });

  it('does not collapse within 850 ms of the page\'s own mode change', async () => {
    const { app, run } = await autoCollapse();
    await run((model) => model.changeWindowMode('orbit'));
    window.dispatchEvent(new Event('blur'));
    await settle(300);
    expect(app().state.windowMode).toBe('orbit');
  });

  it.each<[string, Partial<AppState>]>([
    ['Quick Actions', { quickActionsOpen: true }],
    ['the shortcut binder', { bindingTarget: { kind: 'main' } }],
    ['the tutorial', { tutorialOpen: true }],
  ])('never collapses while %s is open', async (_label, open) => {
    const { app } = await autoCollapse(open);
    await settle(1000);
    window.dispatchEvent(new Event('blur'));
    await settle(500);
    expect(app().state.windowMode).toBe('orbit');
  });
});
