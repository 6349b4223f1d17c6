import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { HotkeyRecorder } from '../../../src/dialogs/HotkeyRecorder';
import { captureShortcut, failureText, shortcutApplicable, type KeyPress } from '../../../src/dialogs/shortcutText';

type Mods = Partial<Pick<KeyPress, 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey'>>;
const press = (key: string, mods: Mods = {}, code = ''): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});

const modifierError = 'Include at least one modifier key.';
const reservedError = 'Windows reserves that shortcut. Choose a different combination.';

describe('a key press as a shortcut text, its error and whether it applies', () => {
  it.each<[string, KeyPress, string, string, boolean]>([
    ['Control alone', press('Control', { ctrlKey: true }), 'Ctrl', '', false],
    ['Shift alone', press('Shift', { shiftKey: true }), 'Shift', '', false],
    ['modifiers only, two parts', press('Alt', { ctrlKey: true, altKey: true }), 'Ctrl+Alt', '', true],
    ['a lower-case letter', press('a', { ctrlKey: true }), 'Ctrl+A', '', true],
    ['modifier order is fixed, Shift before the key', press('a', { shiftKey: true, ctrlKey: true }), 'Ctrl+Shift+A', '', true],
    ['all four modifiers', press('k', { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }), 'Ctrl+Alt+Shift+Super+K', '', true],
    ['the produced character, not the digit', press('!', { shiftKey: true }, 'Digit1'), 'Shift+!', '', true],
    ['the space bar by its code', press(' ', { ctrlKey: true, altKey: true }, 'Space'), 'Ctrl+Alt+Space', '', true],
    ['the space bar producing another character', press('\u3000', { ctrlKey: true }, 'Space'), 'Ctrl+Space', '', true],
    ['an arrow loses its prefix', press('ArrowUp', { metaKey: true }), 'Super+Up', '', true],
    ['a function key', press('F5', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+F5', '', true],
    ['an old Esc name', press('Esc', { ctrlKey: true }), 'Ctrl+Escape', '', true],
    ['Ctrl+Escape', press('Escape', { ctrlKey: true }), 'Ctrl+Escape', '', true],
    ['a key without a modifier', press('x'), 'X', modifierError, false],
    ['Tab alone', press('Tab', {}, 'Tab'), 'Tab', modifierError, false],
    ['Enter alone', press('Enter', {}, 'Enter'), 'Enter', modifierError, false],
    ['Space alone', press(' ', {}, 'Space'), 'Space', modifierError, false],
    ['Alt+Tab', press('Tab', { altKey: true }), 'Alt+Tab', reservedError, false],
    ['Alt+F4', press('F4', { altKey: true }), 'Alt+F4', reservedError, false],
    ['Super+L', press('l', { metaKey: true }), 'Super+L', reservedError, false],
    ['Ctrl+Alt+Delete', press('Delete', { ctrlKey: true, altKey: true }), 'Ctrl+Alt+Delete', reservedError, false],
    ['Ctrl+Shift+Escape', press('Escape', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+Escape', reservedError, false],
    ['reserved only as the exact text', press('Tab', { altKey: true, shiftKey: true }), 'Alt+Shift+Tab', '', true],
  ])('%s', (_label, key, text, error, applicable) => {
    const captured = captureShortcut(key);
    expect(captured.text).toBe(text);
    expect(captured.error).toBe(error);
    expect(shortcutApplicable(captured)).toBe(applicable);
  });

  it.each([
    [new Error('Shortcut taken.'), 'Shortcut taken.'],
    ['Error:   spaced out', 'spaced out'],
    ['Native message', 'Native message'],
    ['Not an Error: prefix', 'Not an Error: prefix'],
  ])('failure text %#', (failure, text) => expect(failureText(failure)).toBe(text));
});

function deferred() {
  let resolve!: () => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<void>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

function renderRecorder(overrides: Partial<Parameters<typeof HotkeyRecorder>[0]> = {}) {
  const props = { current: 'Ctrl+Alt+Space', title: 'Bind Tessal shortcut', onApply: vi.fn(() => Promise.resolve()), onClose: vi.fn(), ...overrides };
  const { unmount } = render(<HotkeyRecorder {...props} />);
  return { ...props, unmount };
}

const keyDown = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(window, { key, ...init });
const applyButton = () => screen.getByRole('button', { name: /Apply shortcut|Registering/ });

describe('HotkeyRecorder', () => {
  it('takes every key ahead of other listeners, cancelling it, and keeps only the last press', () => {
    const behind = vi.fn();
    window.addEventListener('keydown', behind);
    document.addEventListener('keydown', behind, true);
    renderRecorder();
    expect(screen.getByText('LISTENING FOR INPUT')).toBeTruthy();
    const event = new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void document.body.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
    expect(behind).not.toHaveBeenCalled();
    expect(screen.getByText('CAPTURED COMBINATION')).toBeTruthy();
    expect(screen.getByText('Ctrl+K')).toBeTruthy();
    keyDown('Shift', { shiftKey: true });
    expect(screen.getByText('Shift')).toBeTruthy();
    expect(screen.queryByText('Ctrl+K')).toBeNull();
    expect(applyButton()).toHaveProperty('disabled', true);
    window.removeEventListener('keydown', behind);
    document.removeEventListener('keydown', behind, true);
  });

  it('a bare Escape closes it; a modified Escape is captured', () => {
    const props = renderRecorder();
    keyDown('Escape', { ctrlKey: true });
    expect(props.onClose).not.toHaveBeenCalled();
    expect(screen.getByText('Ctrl+Escape')).toBeTruthy();
    expect(applyButton()).toHaveProperty('disabled', false);
    keyDown('Escape');
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('a failed apply shows the native text and stays open; a new key press replaces the error; success closes', async () => {
    const onApply = vi.fn().mockRejectedValueOnce('Shortcut already registered by another application.').mockResolvedValueOnce(undefined);
    const props = renderRecorder({ onApply });
    keyDown('a', { ctrlKey: true, altKey: true });
    await act(async () => void fireEvent.click(applyButton()));
    expect(onApply).toHaveBeenCalledWith('Ctrl+Alt+A');
    expect(screen.getByRole('alert').textContent).toBe('Shortcut already registered by another application.');
    expect(props.onClose).not.toHaveBeenCalled();
    keyDown('b', { ctrlKey: true });
    expect(screen.queryByRole('alert')).toBeNull();
    await act(async () => void fireEvent.click(applyButton()));
    expect(onApply).toHaveBeenLastCalledWith('Ctrl+B');
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps capturing while an apply is held; the held apply carries its own text and blocks a second', async () => {
    const held = deferred();
    const onApply = vi.fn(() => held.promise);
    const onReset = vi.fn(() => Promise.resolve());
    renderRecorder({ onApply, onReset });
    keyDown('F5', { ctrlKey: true });
    act(() => void fireEvent.click(applyButton()));
    expect(applyButton().textContent).toBe('Registering…');
    expect(applyButton()).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: /Reset default/ })).toHaveProperty('disabled', true);
    keyDown('x');
    expect(screen.getByText('X')).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toBe(modifierError);
    fireEvent.click(applyButton());
    expect(onApply).toHaveBeenCalledTimes(1);
    expect(onApply).toHaveBeenCalledWith('Ctrl+F5');
    await act(async () => held.resolve());
    expect(applyButton().textContent).toBe('Apply shortcut');
  });

  it('offers Reset only when given one; its failure shows in the error line without "Error:"', async () => {
    const plain = renderRecorder();
    expect(screen.queryByRole('button', { name: /Reset default/ })).toBeNull();
    plain.unmount();
    const onReset = vi.fn(() => Promise.reject(new Error('Hotkey state is unavailable.')));
    const props = renderRecorder({ onReset });
    await act(async () => void fireEvent.click(screen.getByRole('button', { name: /Reset default/ })));
    expect(onReset).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('alert').textContent).toBe('Hotkey state is unavailable.');
    expect(props.onClose).not.toHaveBeenCalled();
  });

  it('shows markup in the current binding and in native messages as text', async () => {
    const markup = '<img src=x onerror=alert(1)>';
    renderRecorder({ current: markup, onApply: () => Promise.reject(markup) });
    keyDown('a', { ctrlKey: true });
    await act(async () => void fireEvent.click(applyButton()));
    expect(screen.getByRole('alert').textContent).toBe(markup);
    expect(document.querySelector('kbd')?.textContent).toBe(markup);
    expect(document.querySelector('.modal img')).toBeNull();
  });

  it('stops listening once removed', () => {
    const behind = vi.fn();
    const { unmount } = render(<HotkeyRecorder current="" title="t" onApply={() => Promise.resolve()} onClose={() => {}} />);
    unmount();
    window.addEventListener('keydown', behind);
    keyDown('a', { ctrlKey: true });
    expect(behind).toHaveBeenCalledTimes(1);
    window.removeEventListener('keydown', behind);
  });
});
