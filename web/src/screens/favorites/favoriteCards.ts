import { lastPathPart, windowPath } from '../../bridge/paths';
import type { WindowEntry } from '../../types';

/**
 * The first window, in list order, whose program path equals the entry. Both sides are only
 * lower-cased (no locale rules, no trimming) so a card's state never depends on the user's locale.
 */
export function openWindowOf(entry: string, windows: readonly WindowEntry[]): WindowEntry | null {
  const wanted = entry.toLowerCase();
  return windows.find((window) => windowPath(window).toLowerCase() === wanted) ?? null;
}

/** The running program's name, else the entry's file name, else the whole entry (a site ending in "/"). */
export function favoriteName(entry: string, window: WindowEntry | null): string {
  if (window && window.executable !== '') return window.executable;
  return lastPathPart(entry) || entry;
}
