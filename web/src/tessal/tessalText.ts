import type { TessalFilter } from '../app/types';

/** The heading's window count, at least two digits. */
export const countChip = (count: number) => String(count).padStart(2, '0');

/** The filter row's readout of the last scan and the display count. */
export function scanReadout(enumerationMs: number, displays: number): string {
  const scan = enumerationMs === 0 ? 'SCANNING' : `SCAN ${enumerationMs.toFixed(1)} MS`;
  return `${scan} · ${displays} ${displays === 1 ? 'DISPLAY' : 'DISPLAYS'}`;
}

export function emptyHeading(search: string, filter: TessalFilter): string {
  if (search !== '') return 'No application matches that search.';
  if (filter === 'favorites') return 'No favorite applications are open.';
  return 'No eligible user windows are open.';
}
