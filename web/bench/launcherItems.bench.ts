// Prints how long the "apps" list takes with a large catalogue and many windows:
//   npx vitest bench --run bench/launcherItems.bench.ts
import { bench } from 'vitest';
import { buildLauncherItems } from '../src/app/launcherItems';
import { defaultSettings } from '../src/settings/defaults';

const apps = Array.from({ length: 500 }, (_, i) => ({
  key: `app:${i}`,
  title: `${['Editor', 'Steam', 'Spotify', 'Uninstall', 'Chrome', 'Tool'][i % 6]} ${i}`,
  path: `C:\\Program Files\\Vendor ${i}\\app${i}.exe`,
  kind: 'application' as const,
  iconDataUrl: null,
}));
const windows = Array.from({ length: 40 }, (_, i) => ({
  hwnd: String(1000 + i),
  title: `Window ${i}`,
  executable: `app${i * 7}.exe`,
  processPath: `C:\\Program Files\\Vendor ${i * 7}\\app${i * 7}.exe`,
  processId: i,
  monitorId: 'DISPLAY1',
  monitorName: 'Display 1',
  monitorIndex: 0,
  minimized: false,
  maximized: false,
  iconDataUrl: null,
  zOrder: i,
}));
const settings = { ...structuredClone(defaultSettings), favoriteApps: apps.slice(0, 20).map((app) => app.path) };

bench('launcherItems "apps", 500 apps and 40 windows', () => {
  buildLauncherItems({ launcherCategory: 'apps', launcherSearch: '', windows, quickAccess: { apps, folders: [] }, fortniteRunning: false, settings });
});
