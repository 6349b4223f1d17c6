import { act as reactAct, fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { shownFrame } from '../../../src/app/frames';
import type { AppState, WindowMode } from '../../../src/app/types';
import type { AppModel } from '../../../src/app/useAppModel';
import { defaultSettings } from '../../../src/settings/defaults';
import { FakeShell, fail, resizeViewport } from '../fakeShell';
import { settle } from '../renderApp';
import { frameRoot, renderFrame } from './renderFrame';

const seenSettings = (extra: Record<string, unknown> = {}) => ({ ...structuredClone(defaultSettings), tutorialSeen: true, ...extra });

describe('choosing the root', () => {
  it.each<[WindowMode, boolean, string]>([
    ['compact', false, 'background-controller-host'],
    ['compact', true, 'orbital-root'],
    ['orbit', false, 'orbital-root'],
    ['orbit', true, 'orbital-root'],
    ['tessal', false, 'app-shell window-mode-tessal'],
    ['panel', true, 'app-shell window-mode-panel'],
  ])('mode %s, visible %s -> %s', async (windowMode, windowVisible, expected) => {
    const { container, act } = await renderFrame();
    await act((app) => app.setState({ windowMode, windowVisible }));
    const root = frameRoot(container);
    expect(root.className.startsWith(expected)).toBe(true);
    if (expected === 'background-controller-host') {
      expect(root.getAttribute('aria-hidden')).toBe('true');
      expect(root.childElementCount).toBe(0);
    }
  });

  it('starts parked in the shell and follows the native events', async () => {
    const { container, shell, act } = await renderFrame();
    expect(frameRoot(container).className).toBe('background-controller-host');
    await act(() => shell.emit('tessal-open'));
    expect(frameRoot(container).className).toBe('orbital-root theme-neon quality-high');
    await act(() => shell.emit('window-mode', 'tessal'));
    expect(frameRoot(container).className).toBe('app-shell window-mode-tessal theme-neon quality-high');
    await act(() => shell.emit('window-mode', 'panel'));
    expect(frameRoot(container).classList.contains('window-mode-panel')).toBe(true);
    await act(() => shell.emit('tessal-hidden'));
    expect(frameRoot(container).className).toBe('background-controller-host');
  });

  it('shows the panel shell on the first run', async () => {
    const shell = new FakeShell({ get_settings: { ...structuredClone(defaultSettings), tutorialSeen: false } });
    const { container } = await renderFrame(shell);
    expect(frameRoot(container).className).toBe('app-shell window-mode-panel theme-neon quality-high');
    expect(container.querySelector('main')).not.toBeNull();
  });

  it('carries the look switches and the animation intensity on the root', async () => {
    const look = { theme: 'void', animationQuality: 'low', reducedMotion: true, highContrast: true, animationIntensity: 0.25 };
    const { container, act } = await renderFrame(new FakeShell({ get_settings: seenSettings(look) }));
    await act((app) => app.setState({ windowMode: 'panel', windowVisible: true }));
    const root = frameRoot(container);
    expect(root.className).toBe('app-shell window-mode-panel theme-void quality-low reduced-motion high-contrast');
    expect(root.style.getPropertyValue('--animation-intensity')).toBe('0.25');
    await act((app) => app.setState({ windowMode: 'orbit' }));
    expect(frameRoot(container).className).toBe('orbital-root theme-void quality-low reduced-motion high-contrast');
  });
});

describe('loading gate', () => {
  it('covers whichever root shows until the settings answer, then never returns', async () => {
    let answer: (value: unknown) => void = () => {};
    const pending = new Promise((resolve) => (answer = resolve));
    const { container, shell, act } = await renderFrame(new FakeShell({ get_settings: () => pending }));
    expect(container.querySelector('.loading-gate')).toBeNull();

    await act(() => shell.emit('window-mode', 'orbit'));
    const compact = container.querySelector('.loading-gate')!;
    expect(compact.className).toBe('loading-gate compact-loading');
    expect(Array.from(compact.children).map((child) => child.tagName)).toEqual(['IMG', 'I']);
    expect(compact.querySelector('img')?.getAttribute('alt')).toBe('Halvorn');
    expect(frameRoot(container).lastElementChild).toBe(compact);

    await act(() => shell.emit('window-mode', 'panel'));
    const full = container.querySelector('.loading-gate')!;
    expect(full.className).toBe('loading-gate');
    expect(full.querySelector('img')?.getAttribute('src')).toBe('/branding/zorvane-logo.png');
    expect(full.querySelector('span')?.textContent).toBe('CHARGING ZORVANE');

    await act(() => answer(seenSettings()));
    expect(container.querySelector('.loading-gate')).toBeNull();
  });

  it('lifts after a failed load too', async () => {
    const { container, act } = await renderFrame(new FakeShell({ get_settings: fail('Settings are temporarily unavailable.') }));
    await act((app) => app.setState({ windowMode: 'panel', windowVisible: true }));
    expect(container.querySelector('.loading-gate')).toBeNull();
    expect(container.querySelector('.toast.error p')?.textContent).toBe('Settings are temporarily unavailable.');
  });
});

async function panel(shell = new FakeShell()) {
  const rendered = await renderFrame(shell);
  await rendered.act((app) => app.setState({ windowMode: 'panel', windowVisible: true }));
  return rendered;
}

describe('title bar', () => {
  it('holds the brand block, the pills and the window controls, with drag regions where presses fall through', async () => {
    const { container } = await panel();
    const bar = container.querySelector('header.titlebar')!;
    expect(bar.getAttribute('data-controller-ignore')).toBe('true');
    expect(bar.hasAttribute('data-zorvane-drag-region')).toBe(true);
    expect(Array.from(bar.children).map((child) => child.className)).toEqual(['title-brand', 'runtime-pills', 'window-controls']);
    expect(bar.querySelector('.title-brand')?.hasAttribute('data-zorvane-drag-region')).toBe(true);
    expect(bar.querySelector('.runtime-pills')?.hasAttribute('data-zorvane-drag-region')).toBe(true);
    expect(bar.querySelector('.window-controls')?.hasAttribute('data-zorvane-drag-region')).toBe(false);
    expect(bar.querySelector('.title-brand strong')?.textContent).toBe('ZORVANE KALVERO');
    expect(bar.querySelector('.title-brand span')?.textContent).toBe('COMMAND LAYER · v0.4.2 · TESSAL');
    expect(bar.querySelector('.runtime-pills')?.textContent).toBe(' LOCAL ONLY');
    // Icons are decoration: the buttons carry the names.
    expect(Array.from(bar.querySelectorAll('svg')).every((icon) => icon.getAttribute('aria-hidden') === 'true')).toBe(true);
    const back = within(bar as HTMLElement).getByRole('button', { name: 'Back to previous Zorvane page' });
    expect(back.getAttribute('title')).toBe('Back (Esc / Alt + Left / B / Circle)');
  });

  it('shows the game profile pill only while the game runs with the profile on', async () => {
    const profile = { fortnite: { ...defaultSettings.fortnite, enabled: true } };
    const running = { list_windows: { windows: [], fortniteRunning: true, enumerationMs: 1 } };
    const { container, act } = await panel(new FakeShell({ get_settings: seenSettings(profile), ...running }));
    await act((app) => app.setState({ fortniteRunning: true }));
    expect(container.querySelector('.fortnite-pill')?.textContent).toBe(' FORTNITE PROFILE');
    await act((app) => app.updateSettings((settings) => ({ ...settings, fortnite: { ...settings.fortnite, enabled: false } })));
    expect(container.querySelector('.fortnite-pill')).toBeNull();
    expect(container.querySelector('.local-pill')).not.toBeNull();
  });

  it('sends minimise without waiting and reports no failure', async () => {
    const { shell, act, app, container } = await panel(new FakeShell({ minimize_tessal: fail('The Tessal could not be minimised.') }));
    await act(() => fireEvent.click(screen.getByRole('button', { name: 'Minimize Tessal' })));
    expect(shell.callsOf('minimize_tessal')).toEqual([{ command: 'minimize_tessal', args: {} }]);
    expect(app().state.windowVisible).toBe(true);
    expect(container.querySelectorAll('.toast')).toHaveLength(0);
  });

  it('hides to the tray: the shell stays drawn until the native side reports the hide', async () => {
    const { shell, act, app, container } = await panel();
    await act(() => fireEvent.click(screen.getByRole('button', { name: 'Hide Tessal to tray' })));
    expect(shell.callsOf('hide_to_tray')).toEqual([{ command: 'hide_to_tray', args: {} }]);
    expect(app().state.windowVisible).toBe(false);
    expect(frameRoot(container).classList.contains('app-shell')).toBe(true);
    await act(() => shell.emit('tessal-hidden'));
    expect(frameRoot(container).className).toBe('background-controller-host');
  });

  it('shows the page again, without a toast, when the tray hide fails', async () => {
    const { act, app, container } = await panel(new FakeShell({ hide_to_tray: fail('No tray.') }));
    await act(() => fireEvent.click(screen.getByRole('button', { name: 'Hide Tessal to tray' })));
    expect(app().state.windowVisible).toBe(true);
    expect(container.querySelectorAll('.toast')).toHaveLength(0);
  });

  it('closes through cancel and shows a failing command message unchanged', async () => {
    const message = 'The Tessal window is not available: Access is denied.';
    const { shell, act, container } = await panel(new FakeShell({ cancel_tessal: fail(message) }));
    await act(() => fireEvent.click(screen.getByRole('button', { name: 'Close Tessal and return' })));
    expect(shell.commands()).toContain('cancel_tessal');
    const toast = container.querySelector('.toast.error')!;
    expect(toast.querySelector('strong')?.textContent).toBe('Could not return');
    expect(toast.querySelector('p')?.textContent).toBe(message);
  });

  it('goes back from the title bar, closing an open dialog first', async () => {
    const { act, app } = await panel();
    await act((model) => model.setState({ bindingTarget: { kind: 'main' } }));
    await act(() => fireEvent.click(screen.getByRole('button', { name: 'Back to previous Zorvane page' })));
    expect(app().state.bindingTarget).toBeNull();
    expect(app().state.windowMode).toBe('panel');
  });
});

describe('sidebar', () => {
  it('lists the four views in order and switches between them', async () => {
    const { container, act, app } = await panel();
    const currentNav = () => container.querySelector('aside.sidebar nav')!;
    const nav = currentNav();
    expect(container.querySelector('aside.sidebar')?.getAttribute('aria-label')).toBe('Main navigation');
    expect(nav.getAttribute('data-controller-group')).toBe('main-navigation');
    const buttons = Array.from(nav.querySelectorAll('button'));
    expect(buttons.map((button) => [button.getAttribute('aria-label'), button.getAttribute('title'), button.textContent])).toEqual([
      ['Tessal', 'Tessal', 'Tessal'],
      ['Favorites', 'Favorites', 'Favorites'],
      ['Workspaces', 'Workspaces', 'Workspaces'],
      ['Settings', 'Settings', 'Settings'],
    ]);
    // A switch between the tessal and the panel mode draws the shell anew.
    const active = () => Array.from(currentNav().querySelectorAll('button.active')).map((button) => button.textContent);
    expect(active()).toEqual(['Tessal']);

    for (const [label, view, location] of [
      ['Favorites', 'favorites', 'FAVORITES'],
      ['Workspaces', 'workspaces', 'WORKSPACES'],
      ['Settings', 'settings', 'SETTINGS / GENERAL'],
      ['Tessal', 'tessal', 'TESSAL'],
    ] as const) {
      await act(() => fireEvent.click(within(currentNav() as HTMLElement).getByRole('button', { name: label })));
      expect(app().state.view).toBe(view);
      expect(active()).toEqual([label]);
      expect(container.querySelector('.title-brand span')?.textContent).toBe(`COMMAND LAYER · v0.4.2 · ${location}`);
    }
    // The tessal view runs in its own window mode; the others in the panel mode.
    expect(frameRoot(container).classList.contains('window-mode-tessal')).toBe(true);
  });

  it('names the settings tab in the location and shows the spaced hotkey', async () => {
    const { container, act } = await panel();
    await act((app) => app.setState({ view: 'settings', settingsTab: 'audio' }));
    expect(container.querySelector('.title-brand span')?.textContent).toBe('COMMAND LAYER · v0.4.2 · SETTINGS / AUDIO');
    expect(container.querySelector('.sidebar-hotkey span')?.textContent).toBe('OPEN ORBIT');
    expect(container.querySelector('.sidebar-hotkey kbd')?.textContent).toBe('Ctrl + Alt + Space');
  });
});

describe('a mode switch the page starts', () => {
  type Size = [number, number];
  // The window's size before and after, from the shell's sizes for each mode.
  async function switching(from: Partial<AppState>, fromSize: Size, shell: FakeShell) {
    vi.useFakeTimers();
    shell.resizes = false;
    resizeViewport(...fromSize);
    const frame = await renderFrame(shell);
    await frame.act((app) => app.setState({ windowVisible: true, ...from }));
    shell.calls = [];
    const root = () => frameRoot(frame.container).className;
    // Starts the switch and lets only what runs at once run.
    const start = (fn: (app: AppModel) => void) => reactAct(() => fn(frame.app()));
    return { ...frame, root, start };
  }

  it.each<[string, Partial<AppState>, Size, (app: AppModel) => void, WindowMode, Size, string]>([
    ['trigger → orbit', { windowMode: 'compact' }, [56, 56], (app) => app.expandLauncher(), 'orbit', [520, 520], 'orbital-root'],
    ['orbit → tessal', { windowMode: 'orbit' }, [520, 520], (app) => app.showView('tessal'), 'tessal', [1380, 860], 'app-shell window-mode-tessal'],
    [
      'tutorial → orbit',
      { windowMode: 'panel', view: 'settings', tutorialOpen: true, settings: seenSettings({ tutorialSeen: false }) },
      [1220, 820],
      (app) => app.finishTutorial(),
      'orbit',
      [520, 520],
      'orbital-root',
    ],
  ])('%s draws nothing, asks for the mode once that frame is shown, and draws it at the new size', async (_label, from, fromSize, act, mode, toSize, drawn) => {
    const shell = new FakeShell();
    const frame = await switching(from, fromSize, shell);
    await frame.start(act);
    expect(frame.root()).toBe('mode-switch-blank');
    // Until the window has drawn the frames after the blank one, it may still show the old mode.
    await settle(56);
    expect(shell.callsOf('set_window_mode')).toEqual([]);
    await settle(16);
    expect(shell.callsOf('set_window_mode').map((call) => call.args.mode)).toEqual([mode]);
    // Answered, but the window has not taken its new size yet.
    expect(frame.root()).toBe('mode-switch-blank');
    await frame.act(() => resizeViewport(...toSize));
    expect(frame.root().startsWith(drawn)).toBe(true);
  });

  it('changes a layer of its own in each frame it waits after the first, which the web view paints only once the window drew the one before', async () => {
    vi.useFakeTimers();
    let shown = false;
    void shownFrame().then(() => (shown = true));
    const mark = document.body.lastElementChild as HTMLElement;
    expect(mark.style.willChange).toBe('opacity');
    const opacities: string[] = [];
    for (let frame = 0; frame < 3; ++frame) {
      await vi.advanceTimersByTimeAsync(16);
      opacities.push(mark.style.opacity);
    }
    expect(opacities).toEqual(['0', '0.01', '0.02']);
    expect(shown).toBe(false);
    await vi.advanceTimersByTimeAsync(16);
    expect(shown).toBe(true);
    expect(mark.isConnected).toBe(false);
  });

  it('draws the new mode in the end when the window keeps its size, and soon after a refused request', async () => {
    const kept = await switching({ windowMode: 'orbit' }, [520, 520], new FakeShell());
    await kept.start((app) => app.showView('tessal'));
    await settle(300);
    expect(kept.root()).toBe('mode-switch-blank');
    await settle(300);
    expect(kept.root().startsWith('app-shell window-mode-tessal')).toBe(true);
    kept.unmount();

    const refused = await switching({ windowMode: 'orbit' }, [520, 520], new FakeShell({ set_window_mode: fail('No window.') }));
    await refused.start((app) => app.showView('tessal'));
    await settle(80);
    expect(refused.root().startsWith('app-shell window-mode-tessal')).toBe(true);
  });
});

describe('panel shell layout', () => {
  it('draws its parts in order and thins the particles for the game profile', async () => {
    const profile = { particleDensity: 'high', fortnite: { ...defaultSettings.fortnite, enabled: true, reduceEffects: true } };
    const { container, act } = await panel(new FakeShell({ get_settings: seenSettings(profile) }));
    const root = frameRoot(container);
    expect(Array.from(root.children).map((child) => `${child.tagName.toLowerCase()}.${child.className}`)).toEqual([
      'div.particle-field',
      'div.energy-grid',
      'header.titlebar',
      'div.app-layout',
      'div.toast-region',
    ]);
    expect(root.querySelector('.energy-grid')?.getAttribute('aria-hidden')).toBe('true');
    expect(Array.from(root.querySelector('.app-layout')!.children).map((child) => child.tagName)).toEqual(['ASIDE', 'MAIN']);
    expect(root.querySelectorAll('.particle-field i')).toHaveLength(42);
    await act((app) => app.setState({ fortniteRunning: true }));
    expect(root.querySelectorAll('.particle-field i')).toHaveLength(12);
  });
});

describe('toasts in the frame', () => {
  it('shows a native notice as a warning with its text unchanged, in either root', async () => {
    const notice = 'Settings were reset after validation failed: settings JSON is malformed. A local backup was preserved.';
    const { container, shell, act } = await panel();
    await act(() => shell.emit('zorvane-notification', notice));
    const toast = container.querySelector('.toast')!;
    expect(toast.className).toBe('toast warning');
    expect(toast.querySelector('strong')?.textContent).toBe('Zorvane');
    expect(toast.querySelector('p')?.textContent).toBe(notice);
    await act((app) => app.setState({ windowMode: 'orbit' }));
    expect(container.querySelector('.orbital-root > .toast-region .toast p')?.textContent).toBe(notice);
  });

  it('dismisses a toast from its button', async () => {
    const { container, act, app } = await panel();
    await act((model) => {
      model.showToast('info', 'One', 'first');
      model.showToast('success', 'Two', 'second');
    });
    await act(() => fireEvent.click(container.querySelectorAll('.toast button')[0]));
    expect(app().state.toasts.map((toast) => toast.title)).toEqual(['Two']);
  });
});
