import { act, render } from '@testing-library/react';
import { useAppModel, type AppModel } from '../../../src/app/useAppModel';
import { ApplicationFrame } from '../../../src/frame/ApplicationFrame';
import type { FrameComponents } from '../../../src/frame/slots';
import { FakeShell } from '../fakeShell';
import { settle, switched } from '../renderApp';

/** Mounts the real App model and frame against a fake shell and waits for the start-up. */
export async function renderFrame(shell: FakeShell = new FakeShell(), components: FrameComponents = {}) {
  shell.install();
  let latest: AppModel | null = null;
  function Harness() {
    const app = useAppModel();
    latest = app;
    return <ApplicationFrame app={app} components={components} />;
  }
  const rendered = render(<Harness />);
  await settle();
  const app = () => latest as unknown as AppModel;
  const act$ = async (fn: (model: AppModel) => unknown) => {
    await act(async () => {
      await fn(app());
    });
    await settle();
    await switched(app);
  };
  return { ...rendered, shell, app, act: act$ };
}

/** The root element the frame draws. */
export function frameRoot(container: HTMLElement): HTMLElement {
  return container.firstElementChild as HTMLElement;
}
