import { samePath, windowPath } from '../bridge/paths';
import type { AppSettings } from '../settings/defaults';
import type { WindowEntry } from '../types';
import type { TessalFilter } from './types';

export interface TessalListInput {
  windows: WindowEntry[];
  settings: Pick<AppSettings, 'hiddenApps' | 'favoriteApps' | 'sortBy' | 'fortnite'>;
  fortniteRunning: boolean;
  tessalFilter: TessalFilter;
  tessalSearch: string;
}

const matchesAny = (value: string, entries: string[]) => entries.some((entry) => samePath(entry, value));
const textOrder = new Intl.Collator();

/** The windows the tessal view lists, in display order. */
export function deriveTessalWindows(input: TessalListInput): WindowEntry[] {
  const { settings, tessalFilter } = input;
  let list = input.windows.filter((window) => !matchesAny(windowPath(window), settings.hiddenApps));
  const { fortnite } = settings;
  if ((input.fortniteRunning && fortnite.enabled && fortnite.companionOnly) || tessalFilter === 'companion') {
    list = list.filter((window) => matchesAny(window.executable, fortnite.companionApps));
  }
  const isFavorite = (window: WindowEntry) => matchesAny(windowPath(window), settings.favoriteApps);
  if (tessalFilter === 'favorites') list = list.filter(isFavorite);
  const search = input.tessalSearch.trim().toLowerCase();
  if (search !== '') {
    list = list.filter((window) => `${window.title} ${window.executable}`.toLowerCase().includes(search));
  }
  const sorted = [...list];
  switch (settings.sortBy) {
    case 'application':
      sorted.sort((a, b) => textOrder.compare(a.executable, b.executable));
      break;
    case 'title':
      sorted.sort((a, b) => textOrder.compare(a.title, b.title));
      break;
    case 'favorites':
      sorted.sort((a, b) => Number(isFavorite(b)) - Number(isFavorite(a)) || a.zOrder - b.zOrder);
      break;
    default:
      sorted.sort((a, b) => a.zOrder - b.zOrder);
  }
  return sorted;
}

/** The selected entry: the one with the selected handle, else the first (none for an empty list). */
export function selectedEntry(list: WindowEntry[], selectedHwnd: string): WindowEntry | null {
  return list.find((window) => window.hwnd === selectedHwnd) ?? list[0] ?? null;
}
