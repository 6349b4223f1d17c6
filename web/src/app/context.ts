import type { AppStore } from './store';
import type { NavigationSnapshot } from './types';

/** Values the App keeps across renders without drawing them. */
export interface AppRefs {
  historyStack: NavigationSnapshot[];
  toastCounter: number;
  toastTimers: Set<number>;
  traceTimes: Map<string, number>;
  blurGuardUntil: number;
  backGuardUntil: number;
  volumeTimer: number | null;
  /** Why the start-up load failed; while set, changes are kept in the page only. */
  settingsLoadError: string | null;
}

export interface AppContext {
  store: AppStore;
  refs: AppRefs;
}

export function createRefs(): AppRefs {
  return {
    historyStack: [],
    toastCounter: 0,
    toastTimers: new Set(),
    traceTimes: new Map(),
    blurGuardUntil: 0,
    backGuardUntil: 0,
    volumeTimer: null,
    settingsLoadError: null,
  };
}

/** The page clock in milliseconds. */
export const now = () => performance.now();
