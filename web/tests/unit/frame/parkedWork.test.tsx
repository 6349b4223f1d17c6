import { describe, expect, it, vi } from 'vitest';
import type { AppState } from '../../../src/app/types';
import { RadialLauncher } from '../../../src/launcher/RadialLauncher';
import { defaultSettings } from '../../../src/settings/defaults';
import { FakeShell } from '../fakeShell';
import { windowEntry, windowList } from '../fixtures';
import { settle } from '../renderApp';
import { renderFrame } from './renderFrame';

/**
 * Records the arguments of every call to `window[name]` until `restore`. Not a `vi.spyOn`: the
 * function it wraps is the fake clock's, and the restore of every spy after each case would put
 * that back once the real timers have returned, leaving later files in the worker a clock that
 * never runs.
 */
function record<K extends 'setTimeout' | 'requestAnimationFrame'>(name: K) {
  const original = window[name];
  const calls: unknown[][] = [];
  window[name] = ((...args: unknown[]) => {
    calls.push(args);
    return (original as (...given: unknown[]) => unknown)(...args);
  }) as unknown as (typeof window)[K];
  return { calls, restore: () => void (window[name] = original) };
}

describe('the parked window', () => {
  const parked: Partial<AppState> = { windowMode: 'compact', windowVisible: false, parkedByShell: false };
  it.each([
    ['the Tessal hidden', false],
    ['the trigger hidden', true],
  ])('runs no timer and no frame callback with %s until a pad connects, then only the slow pad poll', async (_, triggerHidden) => {
    vi.useFakeTimers();
    let pads: unknown[] = [null, null, null, null];
    Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => pads });
    const recorders: { restore(): void }[] = [];
    try {
      const shell = new FakeShell({
        get_settings: { ...structuredClone(defaultSettings), tutorialSeen: true, reducedMotion: false, triggerHidden },
        list_windows: windowList(windowEntry('1'), windowEntry('2')),
      });
      const { act } = await renderFrame(shell, { RadialLauncher });
      await act((model) => model.setState({ windowMode: 'orbit', windowVisible: true, launcherCategory: 'windows' }));
      await settle(500);
      // Open, the wheel turns and the window list is rescanned.
      expect(vi.getTimerCount()).toBeGreaterThan(1);
      await act((model) => model.setState(parked));
      // Past the one-shot update check, which draws nothing.
      await settle(5000);
      const frames = record('requestAnimationFrame');
      const timers = record('setTimeout');
      recorders.push(frames, timers);
      await settle(1200);
      expect(frames.calls).toEqual([]);
      expect(timers.calls).toEqual([]);
      expect(vi.getTimerCount()).toBe(0);
      // A pad comes into view: the poll, at the hidden page's 120 ms, is the one timer.
      pads = [{ index: 0, id: 'pad', connected: true, mapping: 'standard', axes: [0, 0, 0, 0], buttons: [], timestamp: 1 }];
      window.dispatchEvent(new Event('gamepadconnected'));
      await settle(1200);
      expect(frames.calls).toEqual([]);
      expect(vi.getTimerCount()).toBe(1);
      expect(timers.calls.every(([, delay]) => delay === 120)).toBe(true);
      expect(timers.calls.length).toBeGreaterThanOrEqual(9);
    } finally {
      for (const recorder of recorders) recorder.restore();
      Reflect.deleteProperty(navigator, 'getGamepads');
      vi.useRealTimers();
    }
  });
});
