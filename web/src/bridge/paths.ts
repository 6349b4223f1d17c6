import type { WindowEntry } from '../types';

/** A window's identity for favourites and hidden applications. */
export function windowPath(window: Pick<WindowEntry, 'processPath' | 'executable'>): string {
  return window.processPath !== '' ? window.processPath : window.executable;
}

const pathCollator = new Intl.Collator(undefined, { sensitivity: 'accent' });
const printableAscii = /^[\x20-\x7e]*$/;

/** Paths and names match ignoring letter case; accents and every other character count. */
export function samePath(a: string, b: string): boolean {
  // Printable ASCII compares as it would through the collator, only much faster; the launcher
  // matches every installed app against every window.
  if (printableAscii.test(a) && printableAscii.test(b)) return a.length === b.length && a.toLowerCase() === b.toLowerCase();
  return pathCollator.compare(a, b) === 0;
}

/** The display part of a path: what follows its last separator, or the whole text without one. */
export function lastPathPart(path: string): string {
  const cut = Math.max(path.lastIndexOf('\\'), path.lastIndexOf('/'));
  return path.slice(cut + 1);
}
