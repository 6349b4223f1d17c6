import { fireEvent, render } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { clickFocused, moveFocus, moveOrbitToolFocus, nudgeFocusedRange } from '../../../src/input/focus';

const buttons = (count: number, id = 'list') =>
  `<div id="${id}">${Array.from({ length: count }, (_, i) => `<button data-i="${i}">${i}</button>`).join('')}</div>`;

const focusedIndex = () => Number((document.activeElement as HTMLElement | null)?.dataset.i ?? -1);

describe('moveFocus', () => {
  it.each([
    ['the last of five, +1, wraps to the first', 5, 4, 1, 0],
    ['the first of five, -1, wraps to the last', 5, 0, -1, 4],
    ['index 1 of 41, -10, lands on 32', 41, 1, -10, 32],
    ['index 40 of 41, +10, lands on 9', 41, 40, 10, 9],
    ['nothing focused, -1, takes the last', 5, null, -1, 4],
    ['nothing focused, 0, takes the last', 5, null, 0, 4],
    ['nothing focused, +10, takes the first', 5, null, 10, 0],
  ])('%s', (_, count, from, step, to) => {
    document.body.innerHTML = buttons(count);
    if (from !== null) document.querySelectorAll<HTMLElement>('#list button')[from].focus();
    moveFocus(step, '#list');
    expect(focusedIndex()).toBe(to);
  });

  it('lists enabled buttons and inputs and tabindex 0 in page order, outside ignored areas', () => {
    document.body.innerHTML = `
      <header data-controller-ignore="true"><button data-i="9">title</button></header>
      <button data-i="0">a</button>
      <button disabled data-i="8">off</button>
      <input data-i="1" />
      <input disabled data-i="8" />
      <div tabindex="0" data-i="2">card</div>
      <div tabindex="-1" data-i="8">skipped</div>
      <a href="#" data-i="8">link</a>`;
    const seen: number[] = [];
    for (let i = 0; i < 4; i += 1) {
      moveFocus(1);
      seen.push(focusedIndex());
    }
    expect(seen).toEqual([0, 1, 2, 0]);
  });

  it('does nothing without the container or anything focusable in it', () => {
    document.body.innerHTML = `<button data-i="0">outside</button><div id="empty"><button disabled>x</button></div>`;
    const outside = document.querySelector('button')!;
    outside.focus();
    moveFocus(1, '#missing');
    moveFocus(1, '#empty');
    expect(document.activeElement).toBe(outside);
  });
});

describe('moveOrbitToolFocus', () => {
  it('steps over every orbit-tools group together and wraps from the last to the first', () => {
    document.body.innerHTML = `
      <div data-controller-group="orbit-tools"><button data-i="0"></button><button disabled data-i="9"></button></div>
      <button data-i="9">outside</button>
      <section data-controller-group="orbit-tools"><input type="range" data-i="1" /><button data-i="2"></button></section>`;
    const seen: number[] = [];
    for (let i = 0; i < 4; i += 1) {
      moveOrbitToolFocus(1);
      seen.push(focusedIndex());
    }
    expect(seen).toEqual([0, 1, 2, 0]);
    moveOrbitToolFocus(-1);
    expect(focusedIndex()).toBe(2);
  });
});

/** A controlled slider as the launcher draws it: React owns the value and hears every change. */
function Slider({ min, max, step, start, onLevel }: { min?: string; max?: string; step?: string; start: number; onLevel: (v: number) => void }) {
  const [value, setValue] = useState(start);
  return (
    <input
      type="range"
      min={min}
      max={max}
      step={step}
      value={value}
      onChange={(event) => {
        setValue(Number(event.target.value));
        onLevel(Number(event.target.value));
      }}
    />
  );
}

describe('nudgeFocusedRange', () => {
  it.each([
    ['0 to 100 by 1 at 97, +1', { min: '0', max: '100', step: '1' }, 97, 1, 100],
    ['0 to 100 by 1 at 3, -1', { min: '0', max: '100', step: '1' }, 3, -1, 0],
    ['0 to 100 by 10 at 50, +1 moves by its own step', { min: '0', max: '100', step: '10' }, 50, 1, 60],
    ['0 to 1 by 0.05 at 0.5, +1 reaches the end', { min: '0', max: '1', step: '0.05' }, 0.5, 1, 1],
    ['no bounds or step at 40, -1', {}, 40, -1, 35],
    ['step "any" at 40, +1', { step: 'any' }, 40, 1, 45],
  ])('%s', (_, attributes, start, step, expected) => {
    const onLevel = vi.fn();
    const { container } = render(<Slider {...attributes} start={start} onLevel={onLevel} />);
    const input = container.querySelector('input')!;
    const events = vi.fn();
    input.addEventListener('input', events);
    input.focus();
    expect(nudgeFocusedRange(step)).toBe(true);
    expect(events).toHaveBeenCalledTimes(1);
    expect(onLevel).toHaveBeenCalledExactlyOnceWith(expected);
    expect(Number(input.value)).toBe(expected);
  });

  it('answers false and changes nothing with a text input or nothing focused', () => {
    document.body.innerHTML = '<input type="text" value="abc" />';
    const input = document.querySelector('input')!;
    expect(nudgeFocusedRange(1)).toBe(false);
    input.focus();
    expect(nudgeFocusedRange(1)).toBe(false);
    expect(input.value).toBe('abc');
  });
});

describe('clickFocused', () => {
  it('clicks a focused button, keeps a focused input, and does nothing on the page body', () => {
    document.body.innerHTML = '<button>go</button><input /><div tabindex="0">card</div>';
    const [button, input, card] = [document.querySelector('button')!, document.querySelector('input')!, document.querySelector('div')!];
    const clicks = vi.fn();
    button.addEventListener('click', clicks);
    card.addEventListener('click', clicks);

    expect(clickFocused()).toBe(false);
    button.focus();
    expect(clickFocused()).toBe(true);
    expect(clicks).toHaveBeenCalledTimes(1);
    input.focus();
    expect(clickFocused()).toBe(true);
    expect(document.activeElement).toBe(input);
    card.focus();
    expect(clickFocused()).toBe(false);
    fireEvent.blur(card);
    expect(clicks).toHaveBeenCalledTimes(1);
  });
});
