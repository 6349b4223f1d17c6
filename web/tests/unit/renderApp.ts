import { act, renderHook } from '@testing-library/react';
import { vi } from 'vitest';
import { useAppModel, type AppModel } from '../../src/app/useAppModel';
import { FakeShell } from './fakeShell';

/** Lets pending replies and the renders they cause run. */
export async function settle(ms = 0): Promise<void> {
  await act(async () => {
    if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(ms);
    else await new Promise((resolve) => setTimeout(resolve, ms));
  });
}

/** Lets a mode switch the page started run on: its blank frames, the request and the resize. */
export async function switched(app: () => AppModel): Promise<void> {
  for (let frame = 0; frame < 10 && app().state.modeSwitching; ++frame) await settle(17);
}

/** Mounts the App's model against a fake shell and waits for the start-up to finish. */
export async function renderApp(shell: FakeShell = new FakeShell()) {
  shell.install();
  const rendered = renderHook(() => useAppModel());
  await settle();
  const app = () => rendered.result.current as AppModel;
  /** Runs a handler of the model and lets what it started settle. */
  const run = async (fn: (model: AppModel) => unknown) => {
    await act(async () => {
      await fn(app());
    });
    await settle();
    await switched(app);
  };
  /** Sets App state directly, as the frame does for its plain toggles. */
  const set = (change: Parameters<AppModel['setState']>[0]) => run((model) => model.setState(change));
  return { shell, app, unmount: rendered.unmount, run, set };
}
