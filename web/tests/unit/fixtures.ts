import type { WindowEntry } from '../../src/types';

export function windowEntry(hwnd: string, extra: Partial<WindowEntry> = {}): WindowEntry {
  return {
    hwnd,
    title: `Window ${hwnd}`,
    executable: `app${hwnd}.exe`,
    processPath: `C:\\Apps\\app${hwnd}.exe`,
    processId: Number(hwnd),
    monitorId: 'DISPLAY1',
    monitorName: 'Display 1 · Primary',
    monitorIndex: 0,
    minimized: false,
    maximized: false,
    iconDataUrl: null,
    zOrder: Number(hwnd),
    ...extra,
  };
}

export const windowList = (...windows: WindowEntry[]) => ({ windows, fortniteRunning: false, enumerationMs: 1.5 });
