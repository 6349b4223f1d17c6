import { cleanup } from '@testing-library/react';
import { afterEach, vi } from 'vitest';

afterEach(() => {
  cleanup();
  delete window.__ZORVANE_SHELL__;
  window.localStorage.clear();
  vi.useRealTimers();
  vi.restoreAllMocks();
});
