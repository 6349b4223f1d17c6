import { useRef, useState } from 'react';
import { buildLauncherItems, launcherInputsEqual, type LauncherItem } from './launcherItems';
import { deriveTessalWindows } from './tessalList';
import type { AppState, StatePatch } from './types';
import type { WindowEntry } from '../types';

export interface AppStore {
  /** The latest state, also between a change and the render that shows it. */
  get(): AppState;
  patch(change: StatePatch): void;
  tessalWindows(): WindowEntry[];
  launcherItems(): LauncherItem[];
}

function tessalInputsEqual(a: AppState, b: AppState): boolean {
  return (
    a.windows === b.windows &&
    a.settings.hiddenApps === b.settings.hiddenApps &&
    a.settings.favoriteApps === b.settings.favoriteApps &&
    a.settings.sortBy === b.settings.sortBy &&
    a.settings.fortnite === b.settings.fortnite &&
    a.fortniteRunning === b.fortniteRunning &&
    a.tessalFilter === b.tessalFilter &&
    a.tessalSearch === b.tessalSearch
  );
}

/**
 * The App's whole state behind one ref, so event reactions and replies that arrive before React
 * has rendered still read the latest values. Every change keeps the tessal selection valid and
 * keeps the launcher index inside its list and lets go of the Quick Actions target once its dialog
 * has closed.
 */
export function useAppStore(init: () => AppState): [AppState, AppStore] {
  const [rendered, setRendered] = useState(init);
  const ref = useRef<AppState>(rendered);
  const listCache = useRef<{ from: AppState; list: WindowEntry[] } | null>(null);
  const launcherCache = useRef<{ from: AppState; list: LauncherItem[] } | null>(null);

  const storeRef = useRef<AppStore | null>(null);
  if (!storeRef.current) {
    const tessalWindows = (state: AppState): WindowEntry[] => {
      const cached = listCache.current;
      if (cached && tessalInputsEqual(cached.from, state)) return cached.list;
      const list = deriveTessalWindows(state);
      listCache.current = { from: state, list };
      return list;
    };
    const launcherItems = (state: AppState): LauncherItem[] => {
      const cached = launcherCache.current;
      if (cached && launcherInputsEqual(cached.from, state)) return cached.list;
      const list = buildLauncherItems(state);
      launcherCache.current = { from: state, list };
      return list;
    };
    storeRef.current = {
      get: () => ref.current,
      tessalWindows: () => tessalWindows(ref.current),
      launcherItems: () => launcherItems(ref.current),
      patch: (change) => {
        const previous = ref.current;
        const delta = typeof change === 'function' ? change(previous) : change;
        let next: AppState = { ...previous, ...delta };
        const list = tessalWindows(next);
        if (list.length === 0) {
          if (next.selectedHwnd !== '') next = { ...next, selectedHwnd: '' };
        } else if (!list.some((window) => window.hwnd === next.selectedHwnd)) {
          next = { ...next, selectedHwnd: list[0].hwnd };
        }
        const launcherLength = launcherItems(next).length;
        if (launcherLength !== launcherItems(previous).length) {
          const launcherIndex = launcherLength === 0 ? 0 : Math.min(next.launcherIndex, launcherLength - 1);
          if (launcherIndex !== next.launcherIndex) next = { ...next, launcherIndex };
        }
        if (!next.quickActionsOpen && next.quickActionsTargetHwnd !== null) {
          next = { ...next, quickActionsTargetHwnd: null };
        }
        ref.current = next;
        setRendered(next);
      },
    };
  }
  return [rendered, storeRef.current];
}
