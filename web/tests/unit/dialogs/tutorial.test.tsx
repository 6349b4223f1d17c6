import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { TutorialDialog } from '../../../src/dialogs/TutorialDialog';
import { frameComponents } from '../../../src/frame/slots';
import { defaultSettings } from '../../../src/settings/defaults';
import { FakeShell } from '../fakeShell';
import { renderFrame } from '../frame/renderFrame';

const counter = () => document.querySelector('.step-counter')?.textContent;
const lit = () => document.querySelectorAll('.tutorial-progress i.active').length;
const actionTexts = () => [...document.querySelectorAll('.tutorial-actions > *')].map((node) => `${node.tagName}:${node.textContent?.trim()}`);
const click = (name: RegExp) => fireEvent.click(screen.getByRole('button', { name }));

describe('TutorialDialog', () => {
  it('steps forward and back through four steps without wrapping; the last one finishes', () => {
    const onFinish = vi.fn();
    render(<TutorialDialog onFinish={onFinish} />);
    const seen: [string | undefined, number, string, string[], boolean][] = [];
    const record = () =>
      seen.push([counter(), lit(), screen.getByRole('heading').textContent ?? '', actionTexts(), !!document.querySelector('.tutorial-input-row')]);
    record();
    for (let step = 0; step < 3; step += 1) {
      click(/Continue/);
      record();
    }
    expect(seen).toEqual([
      ['01 / 04', 1, 'Your taskbar, now in orbit.', ['SPAN:', 'BUTTON:Continue'], false],
      ['02 / 04', 2, 'Press Ctrl + Alt + Space.', ['BUTTON:Back', 'BUTTON:Continue'], false],
      ['03 / 04', 3, 'Spin it with anything.', ['BUTTON:Back', 'BUTTON:Continue'], true],
      ['04 / 04', 4, 'Launch, command, or go deeper.', ['BUTTON:Back', 'BUTTON:Open the Orbit'], false],
    ]);
    click(/Back/);
    click(/Back/);
    click(/Back/);
    expect(counter()).toBe('01 / 04');
    expect(screen.queryByRole('button', { name: /Back/ })).toBeNull();
    expect(onFinish).not.toHaveBeenCalled();
    for (let step = 0; step < 3; step += 1) click(/Continue/);
    click(/Open the Orbit/);
    expect(onFinish).toHaveBeenCalledTimes(1);
  });

  it('offers Close on step 1 only when it may be dismissed', () => {
    const onClose = vi.fn();
    render(<TutorialDialog onFinish={() => {}} onClose={onClose} />);
    expect(actionTexts()).toEqual(['BUTTON:Close', 'BUTTON:Continue']);
    click(/Continue/);
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
    click(/Back/);
    click(/^Close$/);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('the tutorial in the frame', () => {
  const firstRun = () => new FakeShell({ get_settings: { ...structuredClone(defaultSettings), tutorialSeen: false } });

  it('opens over the tessal view on a first run; Back leaves it; it starts again at step 1 after leaving the panel shell', async () => {
    const { container, app, act } = await renderFrame(firstRun(), frameComponents);
    expect(screen.getByRole('dialog', { name: 'Your taskbar, now in orbit.' })).toBeTruthy();
    expect(app().state.view).toBe('tessal');
    click(/Continue/);
    await act(() => click(/Back to previous Zorvane page/));
    expect(counter()).toBe('02 / 04');
    expect(app().state).toMatchObject({ tutorialOpen: true, windowMode: 'panel' });
    await act((model) => model.setState({ windowMode: 'orbit' }));
    expect(container.querySelector('.tutorial-modal')).toBeNull();
    await act((model) => model.setState({ windowMode: 'panel' }));
    expect(counter()).toBe('01 / 04');
  });

  it('finishing marks it seen, switches to the orbit and saves the record', async () => {
    vi.useFakeTimers();
    const shell = firstRun();
    const { app, act } = await renderFrame(shell, frameComponents);
    for (let step = 0; step < 3; step += 1) click(/Continue/);
    await act(() => click(/Open the Orbit/));
    expect(app().state).toMatchObject({ tutorialOpen: false, windowMode: 'orbit' });
    expect(shell.callsOf('set_window_mode').map((call) => call.args.mode)).toEqual(['orbit']);
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(shell.callsOf('save_settings').at(-1)?.args.settings).toMatchObject({ tutorialSeen: true });
  });
});
