import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { OnScreenKeyboard } from '../../../src/screens/keyboard/OnScreenKeyboard';

function open(value: string) {
  const props = { value, title: 'Search open windows', onChange: vi.fn(), onDone: vi.fn(), onClose: vi.fn() };
  render(<OnScreenKeyboard {...props} />);
  return props;
}

describe('the on-screen keyboard', () => {
  it.each([
    ['Type Q', 'ab', 'abQ'],
    ['Type 0', '', '0'],
    ['Type space', 'ab', 'ab '],
    ['Backspace', 'ab', 'a'],
    ['Backspace', '', ''],
    ['Clear search', 'abc', ''],
  ])('%s on %j hands over %j', (label, value, expected) => {
    const { onChange } = open(value);
    fireEvent.click(screen.getByRole('button', { name: label }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith(expected);
  });

  it('opens on "1", shows the placeholder, and lists its 41 buttons row by row', () => {
    open('');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Type 1' }));
    expect(screen.getByLabelText('Search text').textContent).toBe('Start typing...');
    const labels = [...document.querySelectorAll('.controller-keyboard button')].map((button) => button.getAttribute('aria-label'));
    expect(labels).toHaveLength(41);
    expect([0, 1, 11, 21, 30, 36, 37, 40].map((index) => labels[index])).toEqual([
      'Close on-screen keyboard',
      'Type 1',
      'Type Q',
      'Type A',
      'Type Z',
      'Type M',
      'Type space',
      'Done with on-screen keyboard',
    ]);
  });

  it('takes Escape and Backspace inside the dialog and leaves letters to the page', () => {
    const { onChange, onClose, onDone } = open('ab');
    const key = (k: string) => fireEvent.keyDown(document.activeElement!, { key: k });
    expect(key('q')).toBe(true);
    expect(key('Backspace')).toBe(false);
    expect(onChange).toHaveBeenCalledExactlyOnceWith('a');
    expect(key('Escape')).toBe(false);
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Done with on-screen keyboard' }));
    expect(onDone).toHaveBeenCalledTimes(1);
  });
});
