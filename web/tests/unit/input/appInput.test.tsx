import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppState } from '../../../src/app/types';
import { defaultSettings, type AppSettings } from '../../../src/settings/defaults';
import { FakeShell } from '../fakeShell';
import { windowEntry, windowList } from '../fixtures';
import { renderApp, settle } from '../renderApp';

const seen = (extra: Partial<AppSettings> = {}) => ({ ...structuredClone(defaultSettings), tutorialSeen: true, ...extra });
const windows = windowList(windowEntry('1'), windowEntry('2'), windowEntry('3'));

/** A pad the page reads through a stubbed getGamepads; `press` holds buttons, `rest` lets go. */
function stubPad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
  let connected = false;
  const effects: unknown[] = [];
  const reads = vi.fn(() => {
    if (!connected) return [null, null, null, null];
    const pad = {
      id: 'Test pad',
      buttons: buttons.map((button) => ({ ...button })),
      axes: [0, 0, 0, 0],
      vibrationActuator: { playEffect: (type: string, params: unknown) => (effects.push({ type, params }), Promise.resolve()) },
    };
    return [pad, null, null, null];
  });
  Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: reads });
  const set = (pressed: number[]) => buttons.forEach((button, index) => Object.assign(button, { pressed: pressed.includes(index), value: pressed.includes(index) ? 1 : 0 }));
  return {
    reads,
    effects,
    // As a browser does, the page hears of a pad that comes into view.
    connect: () => {
      if (connected) return;
      connected = true;
      window.dispatchEvent(new Event('gamepadconnected'));
    },
    unplug: () => (connected = false),
    set,
  };
}

type Pad = ReturnType<typeof stubPad>;

async function mount(state: Partial<AppState>, settings: Partial<AppSettings> = {}) {
  vi.useFakeTimers();
  const pad = stubPad();
  const harness = await renderApp(new FakeShell({ get_settings: seen(settings), list_windows: windows, minimize_target_if_foreground: true }));
  await harness.run((model) => model.scanWindows());
  await harness.set({ windowVisible: true, windowFocused: true, ...state });
  return { ...harness, pad };
}

/** Connects the pad at rest, then presses the buttons for one poll and lets go. */
async function press(pad: Pad, buttons: number[]) {
  pad.connect();
  pad.set([]);
  await settle(48);
  pad.set(buttons);
  await settle(16);
  pad.set([]);
  await settle(32);
}

afterEach(() => {
  Reflect.deleteProperty(navigator, 'getGamepads');
  Reflect.deleteProperty(document, 'hidden');
});

describe('the poll chain', () => {
  it('polls every 16 ms, every 120 ms while the page is hidden, and not at all hidden with no pad', async () => {
    const { pad } = await mount({ windowMode: 'orbit' });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    await settle(200);
    pad.reads.mockClear();
    await settle(600);
    expect(pad.reads).not.toHaveBeenCalled();
    Reflect.deleteProperty(document, 'hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    pad.connect();
    await settle(16);
    pad.reads.mockClear();
    await settle(160);
    expect(pad.reads.mock.calls.length).toBeGreaterThanOrEqual(9);
    expect(pad.reads.mock.calls.length).toBeLessThanOrEqual(11);
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    await settle(16);
    pad.reads.mockClear();
    await settle(600);
    expect(pad.reads.mock.calls.length).toBeGreaterThanOrEqual(4);
    expect(pad.reads.mock.calls.length).toBeLessThanOrEqual(6);
  });

  it('polls every 120 ms while parked, where the page reads as visible, and still hears a short chord', async () => {
    const { pad, shell, set } = await mount({ windowMode: 'compact', windowVisible: false });
    pad.connect();
    await settle(240);
    pad.reads.mockClear();
    await settle(600);
    expect(pad.reads.mock.calls.length).toBeGreaterThanOrEqual(4);
    expect(pad.reads.mock.calls.length).toBeLessThanOrEqual(6);
    // A chord held for one slow interval is read at least once.
    pad.set([9, 12]);
    await settle(120);
    pad.set([]);
    await settle(240);
    expect(shell.calls.filter((call) => call.command === 'controller_web_summon')).toHaveLength(1);
    // Shown again, the pad is read at the full rate.
    await set({ windowVisible: true });
    await settle(240);
    pad.reads.mockClear();
    await settle(160);
    expect(pad.reads.mock.calls.length).toBeGreaterThanOrEqual(9);
  });

  it.each<[string, Partial<AppState>, Partial<AppSettings>, boolean]>([
    ['compact and hidden, for the summon chord', { windowMode: 'compact', windowVisible: false }, {}, true],
    ['the controller switched off', { windowMode: 'orbit' }, { controllerEnabled: false }, false],
    ['the chord recorder open, which reads the pad itself', { windowMode: 'panel', view: 'settings', chordRecorderOpen: true }, {}, false],
    ['the tutorial drawn in the panel', { windowMode: 'panel', tutorialOpen: true }, {}, false],
    ['the tutorial open but the launcher showing', { windowMode: 'orbit', tutorialOpen: true }, {}, true],
    ['the shortcut binder open, for its B', { windowMode: 'panel', view: 'settings', bindingTarget: { kind: 'main' } }, {}, true],
  ])('reads the pad with %s: %s', async (_, state, settings, polls) => {
    const { pad } = await mount(state, settings);
    pad.reads.mockClear();
    await settle(100);
    expect(pad.reads.mock.calls.length > 0).toBe(polls);
  });
});

describe('the App action table', () => {
  const A = 0, B = 1, X = 2, Y = 3, LT = 6, RT = 7, MENU = 9, RIGHT = 15;
  it.each<[string, Partial<AppState>, number[], (s: AppState) => unknown, unknown]>([
    ['orbit: right steps the launcher', { windowMode: 'orbit' }, [RIGHT], (s) => s.launcherIndex, 1],
    ['orbit: right trigger steps the launcher', { windowMode: 'orbit' }, [RT], (s) => s.launcherIndex, 1],
    ['orbit: Y opens the keyboard on the apps', { windowMode: 'orbit' }, [Y], (s) => [s.keyboardTarget, s.launcherCategory], ['launcher', 'apps']],
    ['orbit: Options opens the settings', { windowMode: 'orbit' }, [MENU], (s) => [s.view, s.windowMode], ['settings', 'panel']],
    ['orbit: A on the open-apps entry opens it', { windowMode: 'orbit' }, [A], (s) => s.launcherCategory, 'windows'],
    ['tessal: right steps the selection', { windowMode: 'tessal', selectedHwnd: '1' }, [RIGHT], (s) => s.selectedHwnd, '2'],
    ['tessal: left trigger cycles the filter back', { windowMode: 'tessal', tessalSearch: 'x' }, [LT], (s) => [s.tessalFilter, s.tessalSearch], ['companion', '']],
    ['tessal: X opens Quick Actions for the selection', { windowMode: 'tessal', selectedHwnd: '2' }, [X], (s) => [s.quickActionsOpen, s.quickActionsTargetHwnd], [true, '2']],
    ['tessal: X with no window goes to orbit', { windowMode: 'tessal', tessalSearch: 'nothing matches' }, [X], (s) => s.windowMode, 'orbit'],
    ['tessal: Y opens the keyboard on the tessal search', { windowMode: 'tessal' }, [Y], (s) => s.keyboardTarget, 'tessal'],
    ['panel: X goes to orbit', { windowMode: 'panel', view: 'favorites' }, [X], (s) => s.windowMode, 'orbit'],
    ['panel: Y does nothing', { windowMode: 'panel', view: 'favorites' }, [Y], (s) => s.keyboardTarget, null],
    ['panel: triggers do nothing', { windowMode: 'panel', view: 'favorites' }, [RT], (s) => [s.tessalFilter, s.launcherIndex], ['all', 0]],
    ['keyboard: X deletes a character', { windowMode: 'tessal', keyboardTarget: 'tessal', tessalSearch: 'abc' }, [X], (s) => s.tessalSearch, 'ab'],
    ['keyboard: Y appends a blank', { windowMode: 'orbit', launcherCategory: 'apps', keyboardTarget: 'launcher', launcherSearch: 'ab' }, [Y], (s) => s.launcherSearch, 'ab '],
    ['keyboard: B closes only the keyboard', { windowMode: 'tessal', keyboardTarget: 'tessal', quickActionsOpen: true }, [B], (s) => [s.keyboardTarget, s.quickActionsOpen], [null, true]],
    ['keyboard: triggers keep the mode meaning', { windowMode: 'tessal', keyboardTarget: 'tessal' }, [RT], (s) => s.tessalFilter, 'favorites'],
    ['Quick Actions: X closes it', { windowMode: 'tessal', selectedHwnd: '1', quickActionsOpen: true }, [X], (s) => s.quickActionsOpen, false],
    ['Quick Actions: B closes it through Back', { windowMode: 'tessal', quickActionsOpen: true }, [B], (s) => [s.quickActionsOpen, s.windowMode], [false, 'tessal']],
    ['Quick Actions: Y opens the keyboard over it', { windowMode: 'tessal', quickActionsOpen: true }, [Y], (s) => [s.keyboardTarget, s.quickActionsOpen], ['tessal', true]],
    ['guide: B closes it', { windowMode: 'tessal', advancedGuideOpen: true }, [B], (s) => s.advancedGuideOpen, false],
    ['guide: right does not step the selection', { windowMode: 'tessal', selectedHwnd: '3', advancedGuideOpen: true }, [RIGHT], (s) => s.selectedHwnd, '3'],
    ['binder: right does nothing', { windowMode: 'tessal', selectedHwnd: '3', bindingTarget: { kind: 'main' } }, [RIGHT], (s) => s.selectedHwnd, '3'],
    ['binder: B closes it', { windowMode: 'panel', view: 'settings', bindingTarget: { kind: 'main' } }, [B], (s) => [s.bindingTarget, s.view], [null, 'settings']],
  ])('%s', async (_, state, buttons, read, expected) => {
    const { pad, app } = await mount(state);
    await press(pad, buttons);
    expect(read(app().state)).toEqual(expected);
  });

  it('compact B runs the armed minimise once, and nothing unarmed', async () => {
    const armed = { armed: true, window: windowEntry('2') };
    const { pad, shell, set } = await mount({ windowMode: 'compact', armedMinimize: armed });
    await press(pad, [B]);
    await settle(100);
    expect(shell.calls.filter((call) => call.command === 'minimize_target_if_foreground')).toEqual([
      { command: 'minimize_target_if_foreground', args: { hwnd: '2' } },
    ]);
    await set({ windowMode: 'compact', armedMinimize: { armed: false, window: null } });
    await press(pad, [B]);
    expect(shell.calls.filter((call) => call.command === 'minimize_target_if_foreground')).toHaveLength(1);
  });

  it.each([
    [true, ['controller_web_summon']],
    [false, []],
  ])('the chord summons from the background only with the summon setting (%s)', async (controllerSummon, expected) => {
    const { pad, shell } = await mount({ windowMode: 'compact', windowVisible: false }, { controllerSummon });
    pad.connect();
    pad.set([9, 12]);
    await settle(200);
    expect(shell.calls.filter((call) => call.command.includes('summon')).map((call) => call.command)).toEqual(expected);
  });

  it('rumbles once per fired action only with haptics on', async () => {
    for (const controllerHaptics of [true, false]) {
      const { pad, unmount } = await mount({ windowMode: 'orbit' }, { controllerHaptics });
      await press(pad, [RIGHT]);
      await press(pad, [RT]);
      expect(pad.effects).toEqual(
        controllerHaptics ? Array(2).fill({ type: 'dual-rumble', params: { duration: 28, strongMagnitude: 0.08, weakMagnitude: 0.18 } }) : [],
      );
      unmount();
    }
  });

  it('reports the pad, again after a restart, and its loss once with a toast', async () => {
    const { pad, shell, app, set } = await mount({ windowMode: 'orbit' });
    pad.connect();
    await settle(48);
    expect(app().state.controllerReady).toBe(true);
    await set({ windowFocused: false });
    await settle(48);
    pad.unplug();
    await settle(100);
    const reports = shell.calls.filter((call) => call.command === 'report_web_controller').map((call) => call.args);
    expect(reports).toEqual([{ name: 'Test pad' }, { name: 'Test pad' }, { name: null }]);
    expect(app().state.controllerReady).toBe(false);
    expect(app().state.toasts.map((toast) => [toast.tone, toast.title])).toEqual([['info', 'Controller disconnected']]);
  });
});

describe('cycleTessalFilter', () => {
  it.each<[AppState['tessalFilter'] | 'unknown', number, string]>([
    ['all', 1, 'favorites'],
    ['favorites', 1, 'companion'],
    ['companion', 1, 'all'],
    ['all', -1, 'companion'],
    ['favorites', -1, 'all'],
    ['unknown', 1, 'favorites'],
    ['unknown', -1, 'companion'],
  ])('from %s by %i gives %s and clears the search and selection', async (from, step, to) => {
    const harness = await renderApp(new FakeShell({ list_windows: windows }));
    await harness.set({ tessalFilter: from as AppState['tessalFilter'], tessalSearch: 'app', selectedHwnd: '2' });
    await harness.run((model) => model.cycleTessalFilter(step));
    expect(harness.app().state).toMatchObject({ tessalFilter: to, tessalSearch: '', selectedHwnd: '' });
  });
});

describe('the window key handler', () => {
  beforeEach(() => {
    document.body.innerHTML = '';
  });

  const key = (init: KeyboardEventInit) => {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    act(() => {
      (document.activeElement ?? document.body).dispatchEvent(event);
    });
    return event;
  };

  it.each<[string, Partial<AppState>, KeyboardEventInit, (s: AppState) => unknown, unknown]>([
    ['hidden: no key acts', { windowMode: 'orbit', windowVisible: false }, { key: 'd' }, (s) => s.launcherIndex, 0],
    ['orbit: d steps on', { windowMode: 'orbit' }, { key: 'd' }, (s) => s.launcherIndex, 1],
    ['orbit: Left steps back', { windowMode: 'orbit' }, { key: 'ArrowLeft' }, (s) => s.launcherIndex > 0, true],
    ['orbit: q opens the open apps', { windowMode: 'orbit' }, { key: 'q' }, (s) => s.launcherCategory, 'windows'],
    ['orbit: Backspace leaves a category', { windowMode: 'orbit', launcherCategory: 'apps' }, { key: 'Backspace' }, (s) => s.launcherCategory, 'home'],
    ['orbit: Shift+D does nothing', { windowMode: 'orbit' }, { key: 'D', shiftKey: true }, (s) => s.launcherIndex, 0],
    ['orbit: Ctrl+d does nothing', { windowMode: 'orbit' }, { key: 'd', ctrlKey: true }, (s) => s.launcherIndex, 0],
    ['compact: Space expands', { windowMode: 'compact' }, { key: ' ' }, (s) => [s.windowMode, s.launcherCategory], ['orbit', 'windows']],
    ['compact: d does nothing', { windowMode: 'compact' }, { key: 'd' }, (s) => s.windowMode, 'compact'],
    ['tessal: Tab steps on', { windowMode: 'tessal', selectedHwnd: '1' }, { key: 'Tab' }, (s) => s.selectedHwnd, '2'],
    ['tessal: Shift+Tab steps back', { windowMode: 'tessal', selectedHwnd: '2' }, { key: 'Tab', shiftKey: true }, (s) => s.selectedHwnd, '1'],
    ['tessal: Ctrl+Tab steps on', { windowMode: 'tessal', selectedHwnd: '1' }, { key: 'Tab', ctrlKey: true }, (s) => s.selectedHwnd, '2'],
    ['tessal: m searches', { windowMode: 'tessal' }, { key: 'm' }, (s) => s.tessalSearch, 'm'],
    ['tessal: Space searches a blank', { windowMode: 'tessal', tessalSearch: 'a' }, { key: ' ' }, (s) => s.tessalSearch, 'a '],
    ['tessal: Shift+M does nothing', { windowMode: 'tessal' }, { key: 'M', shiftKey: true }, (s) => s.tessalSearch, ''],
    ['tessal: a steps back', { windowMode: 'tessal', selectedHwnd: '2' }, { key: 'a' }, (s) => [s.selectedHwnd, s.tessalSearch], ['1', '']],
    ['tessal: x opens Quick Actions', { windowMode: 'tessal', selectedHwnd: '2' }, { key: 'x' }, (s) => s.quickActionsOpen, true],
    ['panel, other view: d does nothing', { windowMode: 'panel', view: 'favorites' }, { key: 'm' }, (s) => s.tessalSearch, ''],
    ['keyboard open: d does nothing', { windowMode: 'orbit', keyboardTarget: 'launcher' }, { key: 'd' }, (s) => s.launcherIndex, 0],
    ['keyboard open: Escape closes only it', { windowMode: 'tessal', keyboardTarget: 'tessal', quickActionsOpen: true }, { key: 'Escape' }, (s) => [s.keyboardTarget, s.quickActionsOpen], [null, true]],
    ['Quick Actions: d does not step', { windowMode: 'tessal', selectedHwnd: '3', quickActionsOpen: true }, { key: 'd' }, (s) => s.selectedHwnd, '3'],
    ['guide: m does not search', { windowMode: 'tessal', advancedGuideOpen: true }, { key: 'm' }, (s) => s.tessalSearch, ''],
    ['binder: d does not step', { windowMode: 'tessal', selectedHwnd: '3', bindingTarget: { kind: 'main' } }, { key: 'd' }, (s) => s.selectedHwnd, '3'],
    ['chord recorder: Escape closes it', { windowMode: 'panel', view: 'settings', chordRecorderOpen: true }, { key: 'Escape' }, (s) => s.chordRecorderOpen, false],
    ['binder: Alt+Left closes it', { windowMode: 'panel', view: 'settings', bindingTarget: { kind: 'main' } }, { key: 'ArrowLeft', altKey: true }, (s) => s.bindingTarget, null],
    ['first-run tutorial in the panel: d does not step', { windowMode: 'tessal', selectedHwnd: '3', tutorialOpen: true }, { key: 'd' }, (s) => s.selectedHwnd, '3'],
    ['tutorial open in orbit: d steps', { windowMode: 'orbit', tutorialOpen: true }, { key: 'd' }, (s) => s.launcherIndex, 1],
  ])('%s', async (_, state, init, read, expected) => {
    const { app } = await mount(state);
    key(init);
    expect(read(app().state)).toEqual(expected);
  });

  it('a first-run tutorial in the panel stays under Escape and Alt+Left, while a replayed one closes', async () => {
    const first = await mount({ windowMode: 'panel', view: 'favorites', tutorialOpen: true }, { tutorialSeen: false });
    key({ key: 'Escape' });
    key({ key: 'ArrowLeft', altKey: true });
    expect(first.app().state).toMatchObject({ tutorialOpen: true, windowMode: 'panel', view: 'favorites' });
    first.unmount();
    const replay = await mount({ windowMode: 'panel', view: 'favorites', tutorialOpen: true });
    key({ key: 'Escape' });
    expect(replay.app().state.tutorialOpen).toBe(false);
  });

  it('leaves keys in a text field and presses already handled alone, and prevents what it takes', async () => {
    const { app } = await mount({ windowMode: 'tessal', selectedHwnd: '3' });
    const handled = new KeyboardEvent('keydown', { key: 'd', bubbles: true, cancelable: true });
    handled.preventDefault();
    act(() => void document.body.dispatchEvent(handled));
    expect(app().state.selectedHwnd).toBe('3');

    document.body.innerHTML = '<input type="range" />';
    document.querySelector('input')!.focus();
    expect(key({ key: 'ArrowRight' }).defaultPrevented).toBe(false);
    expect(app().state.selectedHwnd).toBe('3');
    document.querySelector('input')!.blur();
    expect(key({ key: 'm' }).defaultPrevented).toBe(true);
    document.querySelector('input')!.focus();
    expect(key({ key: 'Escape' }).defaultPrevented).toBe(true);
  });
});
