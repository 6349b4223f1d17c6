import { act } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import * as launcherItems from '../../../src/app/launcherItems';
import { RadialLauncher } from '../../../src/launcher/RadialLauncher';
import { defaultSettings } from '../../../src/settings/defaults';
import { FakeShell } from '../fakeShell';
import { windowEntry, windowList } from '../fixtures';
import { renderFrame } from '../frame/renderFrame';

// Counts every list the store builds, through the module the store imports it from.
vi.mock('../../../src/app/launcherItems', async (original) => {
  const actual = await original<typeof launcherItems>();
  return { ...actual, buildLauncherItems: vi.fn(actual.buildLauncherItems) };
});

describe('rotation', () => {
  it('turns the wheel for five seconds without rendering it or building the list again', async () => {
    const shell = new FakeShell({
      get_settings: { ...structuredClone(defaultSettings), tutorialSeen: true, reducedMotion: false },
      list_windows: windowList(windowEntry('1'), windowEntry('2'), windowEntry('3')),
    });
    const { act: run, app, container } = await renderFrame(shell, { RadialLauncher });
    await run((model) => model.setState({ windowMode: 'orbit', windowVisible: true, launcherCategory: 'home' }));
    const tile = () => (container.querySelector('.radial-item.radial-slot-0') as HTMLElement).style.getPropertyValue('--slot-x');
    const built = vi.mocked(launcherItems.buildLauncherItems);
    vi.useFakeTimers();
    try {
      // A new category starts the wheel afresh, now on the fake clock.
      built.mockClear();
      act(() => app().setState({ launcherCategory: 'windows' }));
      expect(built).toHaveBeenCalled();
      built.mockClear();
      const before = tile();
      const layer = container.querySelector('.radial-item-layer');
      expect(layer?.classList.contains('is-orbiting')).toBe(true);
      const changes: MutationRecord[] = [];
      const watcher = new MutationObserver((records) => changes.push(...records));
      watcher.observe(container, { subtree: true, attributes: true, childList: true, characterData: true });
      await act(async () => {
        vi.advanceTimersByTime(5000);
      });
      watcher.disconnect();
      // The stylesheet turns the wheel: no tick of a timer touches the page.
      expect(changes).toEqual([]);
      expect(tile()).toBe(before);
      expect(built).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });
});
