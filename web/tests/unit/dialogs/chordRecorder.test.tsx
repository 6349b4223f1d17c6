import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ControllerChordRecorder } from '../../../src/dialogs/ControllerChordRecorder';
import { FakeShell } from '../fakeShell';
import { settle } from '../renderApp';

// A standard-layout pad whose pressed buttons the test sets; `null` unplugs it.
let pressed: number[] | null = null;
function installPad() {
  Object.defineProperty(navigator, 'getGamepads', {
    configurable: true,
    value: () => [
      pressed === null
        ? null
        : { connected: true, buttons: Array.from({ length: 17 }, (_, index) => ({ pressed: pressed!.includes(index) })) },
    ],
  });
}

const menu = 9;
const [a, b, up, down] = [0, 1, 12, 13];

function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

/** A shell whose poll answers wait until the test lets them through. */
function heldPollShell() {
  const shell = new FakeShell();
  const answers: ((value: unknown) => void)[] = [];
  shell.reply('poll_controller_capture', () => new Promise((resolve) => answers.push(resolve)));
  return { shell, answers };
}

function open(shell: FakeShell, onApply: (chord: string) => Promise<unknown> = () => Promise.resolve()) {
  shell.install();
  const props = { current: 'menu+dpad-up', onApply: vi.fn(onApply), onClose: vi.fn() };
  const view = render(<ControllerChordRecorder {...props} />);
  return { ...props, ...view };
}

const captureCalls = (shell: FakeShell) => shell.callsOf('set_controller_capture').map((call) => call.args.active);
const polls = (shell: FakeShell) => shell.callsOf('poll_controller_capture').length;
const capturedText = () => document.querySelector('.hotkey-capture strong')?.textContent;
const applyButton = () => screen.getByRole('button', { name: /Apply shortcut|Saving/ });

beforeEach(() => {
  vi.useFakeTimers();
  pressed = null;
  installPad();
});
afterEach(() => {
  delete (navigator as { getGamepads?: unknown }).getGamepads;
});

describe('ControllerChordRecorder', () => {
  it('turns capture on at opening and off exactly once at closing; polls first after 32 ms, one request at a time', async () => {
    const { shell, answers } = heldPollShell();
    const view = open(shell);
    await settle(0);
    expect(captureCalls(shell)).toEqual([true]);
    await settle(31);
    expect(polls(shell)).toBe(0);
    await settle(1);
    expect(polls(shell)).toBe(1);
    await settle(32 * 5);
    expect(polls(shell)).toBe(1);
    await act(async () => answers[0]({ connected: true, binding: null }));
    expect(screen.getByText('LISTENING FOR OPTIONS / MENU + BUTTON')).toBeTruthy();
    await settle(32);
    expect(polls(shell)).toBe(2);
    view.unmount();
    await act(async () => answers[1]({ connected: true, binding: 'menu+view' }));
    await settle(32 * 5);
    expect(polls(shell)).toBe(2);
    expect(captureCalls(shell)).toEqual([true, false]);
  });

  it('shows the waiting texts without a controller and takes a chord from the native answer', async () => {
    const shell = new FakeShell({ poll_controller_capture: { connected: false, binding: null } });
    open(shell);
    await settle(40);
    expect(screen.getByText('CONNECT A CONTROLLER')).toBeTruthy();
    expect(capturedText()).toBe('Waiting for controller…');
    shell.reply('poll_controller_capture', { connected: true, binding: 'menu+left-bumper' });
    await settle(40);
    expect(capturedText()).toBe('OPTIONS / MENU + L1 / LB');
    expect(applyButton()).toHaveProperty('disabled', false);
    shell.reply('poll_controller_capture', { connected: true, binding: 'menu+view' });
    await settle(100);
    expect(capturedText()).toBe('OPTIONS / MENU + L1 / LB');
  });

  it('takes the first chord in table order from the pad; Menu with A or B is no chord', async () => {
    const shell = new FakeShell({ poll_controller_capture: { connected: false, binding: null } });
    const props = open(shell);
    pressed = [menu, a];
    await settle(70);
    pressed = [menu, b];
    await settle(70);
    expect(screen.getByText('LISTENING FOR OPTIONS / MENU + BUTTON')).toBeTruthy();
    expect(props.onClose).not.toHaveBeenCalled();
    pressed = [menu, down, up];
    await settle(40);
    expect(capturedText()).toBe('OPTIONS / MENU + D-PAD UP');
  });

  it('A applies only after every button was released; B closes at once', async () => {
    const shell = new FakeShell({ poll_controller_capture: { connected: false, binding: null } });
    const props = open(shell);
    pressed = [menu, up];
    await settle(40);
    pressed = [menu, up, a];
    await settle(100);
    expect(props.onApply).not.toHaveBeenCalled();
    pressed = [];
    await settle(40);
    pressed = [a];
    await settle(40);
    expect(props.onApply).toHaveBeenCalledWith('menu+dpad-up');
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('a pad only the native reader sees: its chord, then A after a release saves, and B closes', async () => {
    for (const [last, saved, closed] of [
      [[a], 1, 1],
      [[b], 0, 1],
    ] as const) {
      const shell = new FakeShell({ poll_controller_capture: { connected: true, binding: null, buttons: [] } });
      const props = open(shell);
      const native = (buttons: number[], binding: string | null = null) =>
        shell.reply('poll_controller_capture', { connected: true, binding, buttons });
      native([menu, up, a], 'menu+dpad-up');
      await settle(100);
      expect(capturedText()).toBe('OPTIONS / MENU + D-PAD UP');
      // A held with the chord, before any release, does not count.
      expect(props.onApply).not.toHaveBeenCalled();
      native([]);
      await settle(100);
      native([...last]);
      await settle(100);
      expect(props.onApply.mock.calls).toEqual(saved ? [['menu+dpad-up']] : []);
      expect(props.onClose).toHaveBeenCalledTimes(closed);
      props.unmount();
    }
  });

  it('B closes with a chord captured, still held', async () => {
    const shell = new FakeShell({ poll_controller_capture: { connected: false, binding: null } });
    const props = open(shell);
    pressed = [menu, down];
    await settle(40);
    pressed = [menu, down, b];
    await settle(40);
    expect(props.onClose).toHaveBeenCalledTimes(1);
    expect(props.onApply).not.toHaveBeenCalled();
  });

  it('a list pick sticks against both sources and lets A apply at once', async () => {
    const { shell, answers } = heldPollShell();
    const props = open(shell);
    await settle(40);
    fireEvent.click(screen.getByRole('button', { name: 'OPTIONS / MENU + R3' }));
    expect(screen.getByRole('button', { name: 'OPTIONS / MENU + R3' }).getAttribute('aria-pressed')).toBe('true');
    await act(async () => answers[0]({ connected: true, binding: 'menu+view' }));
    pressed = [menu, up];
    await settle(70);
    expect(capturedText()).toBe('OPTIONS / MENU + R3');
    expect(props.onApply).not.toHaveBeenCalled();
    pressed = [menu, up, a];
    await settle(40);
    expect(props.onApply).toHaveBeenCalledWith('menu+right-stick');
  });

  it('sends one save for two quick A presses; a failure shows its text and lets A try again', async () => {
    const save = deferred();
    const shell = new FakeShell({ poll_controller_capture: { connected: false, binding: null } });
    const props = open(shell, () => save.promise);
    fireEvent.click(screen.getByRole('button', { name: 'OPTIONS / MENU + D-PAD LEFT' }));
    for (const buttons of [[a], [], [a], []]) {
      pressed = buttons;
      await settle(40);
    }
    fireEvent.click(applyButton());
    expect(props.onApply).toHaveBeenCalledTimes(1);
    expect(applyButton().textContent).toBe('Saving…');
    expect(screen.getByRole('button', { name: /Reset safe default/ })).toHaveProperty('disabled', true);
    await act(async () => save.reject(new Error('Windows saved a different controller chord than the one selected.')));
    expect(screen.getByRole('alert').textContent).toBe(
      'Could not save that controller shortcut: Error: Windows saved a different controller chord than the one selected.',
    );
    expect(capturedText()).toBe('OPTIONS / MENU + D-PAD LEFT');
    props.onApply.mockResolvedValueOnce(undefined);
    pressed = [a];
    await settle(40);
    expect(props.onApply).toHaveBeenCalledTimes(2);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('Reset saves the safe default whatever is captured; closing during a save does not cancel it', async () => {
    const save = deferred();
    const shell = new FakeShell({ poll_controller_capture: { connected: false, binding: null } });
    const props = open(shell, () => save.promise);
    fireEvent.click(screen.getByRole('button', { name: 'OPTIONS / MENU + R3' }));
    fireEvent.click(screen.getByRole('button', { name: /Reset safe default/ }));
    expect(props.onApply).toHaveBeenCalledWith('menu+dpad-up');
    props.unmount();
    expect(captureCalls(shell)).toEqual([true, false]);
    await act(async () => save.resolve(undefined));
    // The save's own outcome stands; the gone dialog closes nothing else.
    expect(props.onClose).not.toHaveBeenCalled();
  });

  it('shows a native message with markup as text', async () => {
    const markup = '<b>bold</b>'.repeat(500);
    const shell = new FakeShell({ poll_controller_capture: { connected: false, binding: null } });
    open(shell, () => Promise.reject(markup));
    fireEvent.click(screen.getByRole('button', { name: 'OPTIONS / MENU + R3' }));
    await act(async () => void fireEvent.click(applyButton()));
    expect(screen.getByRole('alert').textContent).toBe(`Could not save that controller shortcut: ${markup}`);
    expect(document.querySelector('.recorder-error b')).toBeNull();
  });
});
