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
