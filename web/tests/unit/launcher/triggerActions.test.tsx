import { describe, expect, it } from 'vitest';
import type { AppModel } from '../../../src/app/useAppModel';
import { defaultSettings, type AppSettings } from '../../../src/settings/defaults';
import { fail, FakeShell } from '../fakeShell';
import { renderApp } from '../renderApp';

const seen = (extra: Partial<AppSettings> = {}): AppSettings => ({ ...structuredClone(defaultSettings), tutorialSeen: true, ...extra });
const toasts = (app: () => AppModel) => app().state.toasts.map((toast) => [toast.tone, toast.title, toast.message]);
// The tessal view's live-preview loop clears the thumbnails whenever its inputs change.
const sent = (shell: FakeShell) =>
  shell.commands().filter((command) => !['save_settings', 'list_windows', 'set_window_mode', 'clear_previews'].includes(command));

describe('setTriggerHidden', () => {
  it('hides the whole Tessal when asked to hide now, after the setting is stored', async () => {
    const shell = new FakeShell({ set_trigger_hidden: seen({ triggerHidden: true }) });
    const { app, run, set } = await renderApp(shell);
    await set({ windowMode: 'orbit', launcherCategory: 'system' });
    shell.calls = [];
    let result: unknown;
    await run(async (model) => (result = await model.setTriggerHidden(true, true)));
    expect(result).toBe(true);
    expect(sent(shell)).toEqual(['set_trigger_hidden', 'hide_to_tray']);
    expect(app().state).toMatchObject({ windowVisible: false, windowMode: 'compact', launcherCategory: 'home' });
    expect(app().state.settings.triggerHidden).toBe(true);
    expect(toasts(app)).toEqual([['success', 'Desktop trigger hidden', 'Use Ctrl+Alt+Space or the tray icon to open Zorvane.']]);
  });

  it('without hideNow only stores the setting; showing says the trigger is back', async () => {
    const shell = new FakeShell({ get_settings: seen({ triggerHidden: true }), set_trigger_hidden: seen({ triggerHidden: false }) });
    const { app, run, set } = await renderApp(shell);
    await set({ windowMode: 'orbit' });
    shell.calls = [];
    await run((model) => model.setTriggerHidden(false));
    expect(sent(shell)).toEqual(['set_trigger_hidden']);
    expect(app().state).toMatchObject({ windowMode: 'orbit', launcherCategory: 'home' });
    expect(toasts(app)).toEqual([['success', 'Desktop trigger enabled', 'The movable Zorvane logo will appear whenever the launcher collapses.']]);
  });

  it.each([
    ['the setting is refused', { set_trigger_hidden: fail('Settings are read-only.') }, false, 'Settings are read-only.'],
    ['the tray hide fails after the setting is kept', { set_trigger_hidden: seen({ triggerHidden: true }), hide_to_tray: fail('No tray.') }, true, 'No tray.'],
  ])('reports a failure when %s', async (_label, replies, kept, message) => {
    const { app, run } = await renderApp(new FakeShell(replies));
    let result: unknown;
    await run(async (model) => (result = await model.setTriggerHidden(true, true)));
    expect(result).toBe(false);
    expect(app().state.settings.triggerHidden).toBe(kept);
    expect(toasts(app)).toEqual([['error', 'Trigger could not hide', message]]);
  });
});

describe('setTriggerLocked and resetTriggerPosition', () => {
  it.each([
    [true, { set_trigger_locked: seen({ triggerLocked: true }) }, true, ['success', 'Trigger locked', 'The compact Zorvane logo will stay in place.']],
    [false, { set_trigger_locked: seen({ triggerLocked: false }) }, true, ['success', 'Trigger unlocked', 'Drag the bright top grip to place the compact Zorvane logo.']],
    [true, { set_trigger_locked: fail('Locked out.') }, false, ['error', 'Trigger lock failed', 'Locked out.']],
  ])('lock %s', async (locked, replies, ok, toast) => {
    const { app, run } = await renderApp(new FakeShell(replies));
    let result: unknown;
    await run(async (model) => (result = await model.setTriggerLocked(locked)));
    expect(result).toBe(ok);
    expect(app().state.settings.triggerLocked).toBe(ok ? locked : false);
    expect(toasts(app)).toEqual([toast]);
  });

  it('copies the reset position, and keeps the old one when the reset fails', async () => {
    const shell = new FakeShell({ get_settings: seen({ triggerX: 40, triggerY: 50 }), reset_trigger_position: fail('Busy.') });
    const { app, run } = await renderApp(shell);
    await run((model) => model.resetTriggerPosition());
    expect(app().state.settings).toMatchObject({ triggerX: 40, triggerY: 50 });
    expect(toasts(app).at(-1)).toEqual(['error', 'Position reset failed', 'Busy.']);
    shell.reply('reset_trigger_position', seen({ triggerX: null, triggerY: null }));
    await run((model) => model.resetTriggerPosition());
    expect(app().state.settings).toMatchObject({ triggerX: null, triggerY: null });
    expect(toasts(app).at(-1)).toEqual(['success', 'Trigger position reset', 'The Zorvane logo will return to the selected dock edge.']);
  });
});

describe('moveTrigger', () => {
  it('shows and unlocks the trigger, then collapses to it', async () => {
    const shell = new FakeShell({
      get_settings: seen({ triggerHidden: true, triggerLocked: true }),
      set_trigger_hidden: seen({ triggerHidden: false, triggerLocked: true }),
      set_trigger_locked: seen({ triggerLocked: false }),
    });
    const { app, run, set } = await renderApp(shell);
    await set({ windowMode: 'orbit', launcherCategory: 'apps' });
    shell.calls = [];
    await run((model) => model.moveTrigger());
    expect(sent(shell)).toEqual(['set_trigger_hidden', 'set_trigger_locked', 'collapse_dock']);
    expect(app().state).toMatchObject({ windowMode: 'compact', windowVisible: true, launcherCategory: 'home' });
    expect(toasts(app).map((toast) => toast[1])).toEqual(['Desktop trigger enabled', 'Trigger unlocked']);
  });

  it('stops after a failed step, leaving the lock and the mode as they were', async () => {
    const shell = new FakeShell({ get_settings: seen({ triggerHidden: true, triggerLocked: true }), set_trigger_hidden: fail('Denied.') });
    const { app, run, set } = await renderApp(shell);
    await set({ windowMode: 'orbit' });
    shell.calls = [];
    await run((model) => model.moveTrigger());
    expect(sent(shell)).toEqual(['set_trigger_hidden']);
    expect(app().state).toMatchObject({ windowMode: 'orbit' });
    expect(app().state.settings.triggerLocked).toBe(true);
    expect(toasts(app)).toEqual([['error', 'Trigger could not hide', 'Denied.']]);
  });

  it('reports a failed collapse', async () => {
    const { app, run } = await renderApp(new FakeShell({ set_trigger_locked: seen(), collapse_dock: fail('No dock.') }));
    await run((model) => model.moveTrigger());
    expect(toasts(app).at(-1)).toEqual(['error', 'Dock could not collapse', 'No dock.']);
  });
});
