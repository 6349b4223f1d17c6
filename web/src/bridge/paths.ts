import type { WindowEntry } from '../types';

/** A window's identity for favourites and hidden applications. */
export function windowPath(window: Pick<WindowEntry, 'processPath' | 'executable'>): string {
  return window.processPath !== '' ? window.processPath : window.executable;
}

const pathCollator = new Intl.Collator(undefined, { sensitivity: 'accent' });

/** Paths and names match ignoring letter case; accents and every other character count. */
export function samePath(a: string, b: string): boolean {
  return pathCollator.compare(a, b) === 0;
}

/** The display part of a path: what follows its last separator, or the whole text without one. */
export function lastPathPart(path: string): string {
  const cut = Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
  return path.slice(cut + 1);
}
