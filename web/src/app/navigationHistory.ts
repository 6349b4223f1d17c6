import type { NavigationSnapshot } from './types';

export const historyLimit = 32;

export function sameSnapshot(a: NavigationSnapshot, b: NavigationSnapshot): boolean {
  return (
    a.windowMode === b.windowMode &&
    a.view === b.view &&
    a.settingsTab === b.settingsTab &&
    a.launcherCategory === b.launcherCategory
  );
}

/** Appends a snapshot unless it repeats the newest one, keeping only the newest entries. */
export function pushSnapshot(stack: NavigationSnapshot[], snapshot: NavigationSnapshot): NavigationSnapshot[] {
  const newest = stack[stack.length - 1];
  if (newest && sameSnapshot(newest, snapshot)) return stack;
  const next = [...stack, { ...snapshot }];
  return next.length > historyLimit ? next.slice(next.length - historyLimit) : next;
}
