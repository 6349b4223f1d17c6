import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Toast } from '../../../src/app/types';
import { ToastStack } from '../../../src/toasts/ToastStack';

const toast = (id: number, tone: string, title = `T${id}`, message = `M${id}`) => ({ id, tone, title, message }) as Toast;

describe('ToastStack', () => {
  it('keeps an empty, polite region when there is nothing to show', () => {
    const { container } = render(<ToastStack toasts={[]} dismiss={() => {}} />);
    const region = container.querySelector('.toast-region')!;
    expect(region.getAttribute('role')).toBe('region');
    expect(region.getAttribute('aria-label')).toBe('Notifications');
    expect(region.getAttribute('aria-live')).toBe('polite');
    expect(region.children).toHaveLength(0);
  });

  it.each([
    ['success', 'lucide-circle-check'],
    ['error', 'lucide-circle-x'],
    ['warning', 'lucide-triangle-alert'],
    ['info', 'lucide-info'],
  ])('a %s toast carries its tone class and icon', (tone, icon) => {
    const { container } = render(<ToastStack toasts={[toast(1, tone)]} dismiss={() => {}} />);
    const element = container.querySelector('.toast')!;
    expect(element.className).toBe(`toast ${tone}`);
    const holder = element.children[0];
    expect(holder.tagName).toBe('SPAN');
    expect(holder.querySelector('svg')?.getAttribute('class')).toContain(icon);
    expect(holder.querySelector('svg')?.getAttribute('width')).toBe('24');
  });

  it('shows no icon for a tone outside the four', () => {
    const { container } = render(<ToastStack toasts={[toast(1, 'loud')]} dismiss={() => {}} />);
    expect(container.querySelector('.toast > span')?.childElementCount).toBe(0);
  });

  it('shows texts unchanged, oldest first, with duplicates kept apart', () => {
    const long = 'Windows could not apply that desktop background: The parameter is incorrect. '.repeat(4);
    const toasts = [toast(1, 'error', 'Same', 'Same'), toast(2, 'error', 'Same', 'Same'), toast(3, 'warning', 'Zorvane', long)];
    const { container } = render(<ToastStack toasts={toasts} dismiss={() => {}} />);
    const shown = Array.from(container.querySelectorAll('.toast')).map((element) => [
      element.querySelector('strong')?.textContent,
      element.querySelector('p')?.textContent,
    ]);
    expect(shown).toEqual([
      ['Same', 'Same'],
      ['Same', 'Same'],
      ['Zorvane', long],
    ]);
  });

  it('dismisses by id and leaves the other toast elements in place', () => {
    const dismiss = vi.fn();
    const list = [toast(4, 'info'), toast(7, 'success'), toast(9, 'error')];
    const { container, rerender } = render(<ToastStack toasts={list} dismiss={dismiss} />);
    const [first, second, third] = Array.from(container.querySelectorAll('.toast'));
    const button = second.querySelector('button')!;
    expect(button.getAttribute('aria-label')).toBe('Dismiss notification');
    expect(button.querySelector('svg')?.getAttribute('width')).toBe('14');
    fireEvent.click(button);
    expect(dismiss).toHaveBeenCalledWith(7);

    rerender(<ToastStack toasts={[list[0], list[2]]} dismiss={dismiss} />);
    const after = Array.from(container.querySelectorAll('.toast'));
    expect(after).toHaveLength(2);
    expect(after[0]).toBe(first);
    expect(after[1]).toBe(third);
  });
});
