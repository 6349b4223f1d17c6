import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { paintWarmupMs, usePaintWarmup } from '../../../src/frame/PaintWarmup';

type Step = { parked: boolean; parkedByShell: boolean; advanceMs?: number; warming: boolean };

function play(steps: Step[]) {
  vi.useFakeTimers();
  const [first, ...rest] = steps;
  const hook = renderHook((props: Step) => usePaintWarmup(props.parked, props.parkedByShell), { initialProps: first });
  expect(hook.result.current).toBe(first.warming);
  for (const step of rest) {
    hook.rerender(step);
    if (step.advanceMs) act(() => void vi.advanceTimersByTime(step.advanceMs!));
    expect(hook.result.current, JSON.stringify(step)).toBe(step.warming);
  }
}

describe('the parked warm-up paint', () => {
  afterEach(() => void vi.useRealTimers());

  it.each([
    [
      'a hidden start warms once the shell parks the window, then stops after its time',
      [
        { parked: true, parkedByShell: false, warming: false },
        { parked: true, parkedByShell: true, warming: true },
        { parked: true, parkedByShell: true, advanceMs: paintWarmupMs - 1, warming: true },
        { parked: true, parkedByShell: true, advanceMs: 1, warming: false },
      ],
    ],
    [
      'a show ends the warm-up at once, and a later hide does not start it again',
      [
        { parked: true, parkedByShell: true, warming: true },
        { parked: false, parkedByShell: true, warming: false },
        { parked: true, parkedByShell: true, advanceMs: 10, warming: false },
      ],
    ],
    [
      'a start that shows the window never warms up, not even on its first hide',
      [
        { parked: true, parkedByShell: false, warming: false },
        { parked: false, parkedByShell: false, warming: false },
        { parked: true, parkedByShell: true, warming: false },
      ],
    ],
  ])('%s', (_name, steps) => play(steps));
});
