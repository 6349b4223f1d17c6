import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';
import { resizeViewport } from './fakeShell';

afterEach(() => {
  cleanup();
  delete window.__ZORVANE_SHELL__;
  window.localStorage.clear();
  vi.useRealTimers();
  // jsdom's own viewport, which a fake mode switch changes.
  resizeViewport(1024, 768);
  vi.restoreAllMocks();
});
