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
  /** The tessal view's search box, which type-to-search focuses. */
  tessalSearchInput: { current: HTMLInputElement | null };
  /** Set for a moment after a wheel step over the tessal view, so one burst steps once. */
  wheelLocked: boolean;
  /** Counts the page's own mode switches, so only the latest one ends the blank frame. */
  modeSwitches: number;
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
    tessalSearchInput: { current: null },
    wheelLocked: false,
    modeSwitches: 0,
  };
}

/** The page clock in milliseconds. */
export const now = () => performance.now();
