// Answers for running the page in an ordinary browser, without the native side. Settings live in
// local storage; everything else is fixed sample data shaped like the native replies.
import { defaultSettings, type AppSettings } from '../settings/defaults';
import type {
  ControllerStatus,
  DiagnosticsReport,
  MonitorEntry,
  PreviewSyncResult,
  QuickAccessEntry,
  ShortcutResult,
  UpdaterStatus,
  WindowEntry,
  WindowList,
} from '../types';

export const designPreviewStorageKey = 'zorvane-dev-settings';

const primary = { monitorId: 'DISPLAY1', monitorName: 'Display 1 · Primary', monitorIndex: 0 };
const second = { monitorId: 'DISPLAY2', monitorName: 'Display 2', monitorIndex: 1 };

export const sampleWindows: readonly WindowEntry[] = [
  { hwnd: '101', title: 'Zorvane Pellorin', executable: 'zorvane-pellorin.exe', processPath: 'C:\\Program Files\\Zorvane\\Pellorin\\zorvane-pellorin.exe', processId: 1101, ...primary, minimized: false, maximized: true, iconDataUrl: '/branding/zorvane-logo.png', zOrder: 0 },
  { hwnd: '102', title: 'Release Notes — Microsoft Edge', executable: 'msedge.exe', processPath: 'C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe', processId: 1102, ...primary, minimized: false, maximized: false, iconDataUrl: null, zOrder: 1 },
  { hwnd: '103', title: 'Visual Studio Code — zorvane', executable: 'Code.exe', processPath: 'C:\\Users\\Zorvane\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe', processId: 1103, ...second, minimized: false, maximized: true, iconDataUrl: null, zOrder: 2 },
  { hwnd: '104', title: 'Discord', executable: 'Discord.exe', processPath: 'C:\\Users\\Zorvane\\AppData\\Local\\Discord\\Discord.exe', processId: 1104, ...second, minimized: true, maximized: false, iconDataUrl: null, zOrder: 3 },
  { hwnd: '105', title: 'Now Playing', executable: 'Spotify.exe', processPath: 'C:\\Users\\Zorvane\\AppData\\Roaming\\Spotify\\Spotify.exe', processId: 1105, ...primary, minimized: false, maximized: false, iconDataUrl: null, zOrder: 4 },
];

const app = (key: string, title: string, path: string): QuickAccessEntry => ({ key, title, path, kind: 'application', iconDataUrl: null });
const folder = (key: string, title: string, path: string): QuickAccessEntry => ({ key, title, path, kind: 'folder', iconDataUrl: null });

export const sampleApps: readonly QuickAccessEntry[] = [
  app('app:verifier', 'Application Verifier', 'C:\\Program Files\\Windows Kits\\Application Verifier.exe'),
  app('app:codex', 'Codex', 'C:\\Program Files\\Codex\\Codex.exe'),
  app('app:chrome', 'Google Chrome', 'C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe'),
  app('app:discord', 'Discord', 'C:\\Users\\Zorvane\\AppData\\Local\\Discord\\Discord.exe'),
  app('app:steam', 'Steam', 'C:\\Program Files (x86)\\Steam\\steam.exe'),
  app('app:spotify', 'Spotify', 'C:\\Users\\Zorvane\\AppData\\Roaming\\Spotify\\Spotify.exe'),
  app('app:explorer', 'File Explorer', 'C:\\Windows\\explorer.exe'),
];

export const sampleFolders: readonly QuickAccessEntry[] = [
  folder('folder:documents', 'Documents', 'C:\\Users\\Zorvane\\Documents'),
  folder('folder:downloads', 'Downloads', 'C:\\Users\\Zorvane\\Downloads'),
];

export const sampleMonitors: readonly MonitorEntry[] = [
  { id: 'DISPLAY1', name: 'Display 1 · Primary', index: 0, x: 0, y: 0, width: 1920, height: 1080, workX: 0, workY: 0, workWidth: 1920, workHeight: 1040, primary: true },
  { id: 'DISPLAY2', name: 'Display 2', index: 1, x: 1920, y: 0, width: 2560, height: 1440, workX: 1920, workY: 0, workWidth: 2560, workHeight: 1400, primary: false },
];

const stableFeed = 'https://127.0.0.1:47811/halvorn/zorvane/releases/latest/download/latest.json';

function clone<T>(value: T): T {
  return structuredClone(value);
}

/** The stored record; a value that is not JSON makes the command fail with the parse error. */
function readStoredRecord(): AppSettings {
  const text = window.localStorage.getItem(designPreviewStorageKey);
  const parsed: unknown = text === null ? null : JSON.parse(text);
  return (parsed === null ? clone(defaultSettings) : parsed) as AppSettings;
}

type Args = Record<string, unknown>;
type Answer = (stored: AppSettings, args: Args) => unknown;

const nothing: Answer = () => undefined;

const answers: Record<string, Answer> = {
  get_settings: (stored) => stored,
  get_quick_access: () => ({ apps: clone(sampleApps), folders: clone(sampleFolders) }),
  list_windows: (): WindowList => ({ windows: clone(sampleWindows) as WindowEntry[], fortniteRunning: false, enumerationMs: 2.7 }),
  get_monitors: () => clone(sampleMonitors),
  sync_previews: (_stored, args): PreviewSyncResult[] =>
    (Array.isArray(args.rects) ? (args.rects as { hwnd: string }[]) : []).map((rect) => ({
      hwnd: rect.hwnd,
      live: false,
      reason: 'Design preview — launch the Windows app for live DWM thumbnails.',
    })),
  get_updater_status: (): UpdaterStatus => ({
    configured: false,
    signingReady: false,
    channel: 'stable',
    endpoint: stableFeed,
    message: 'Design preview: release signing is not configured.',
  }),
  diagnostics: (): DiagnosticsReport => ({
    appVersion: '0.4.1',
    os: 'Windows 10/11',
    architecture: 'x86_64',
    monitorCount: 2,
    visibleWindowCount: sampleWindows.length,
    fortniteRunning: false,
    hotkeyRegistered: true,
    updaterConfigured: false,
    signingReady: false,
    uptimeSeconds: 74,
    lastOpenMs: 83.4,
    lastEnumerationMs: 2.7,
  }),
  report_tessal_ready: () => 83.4,
  apply_hotkey: (_stored, args): ShortcutResult => ({
    shortcut: String(args.shortcut),
    registered: true,
    message: 'Shortcut registered in design preview.',
  }),
  reset_hotkey: (): ShortcutResult => ({ shortcut: 'Ctrl+Alt+Space', registered: true, message: 'Default shortcut restored.' }),
  set_hotkey_enabled: (stored, args) => ({ ...stored, hotkeyEnabled: args.enabled }),
  set_update_channel: (stored, args) => ({ ...stored, updateChannel: args.channel }),
  set_launch_at_startup: (stored, args) => ({ ...stored, launchAtStartup: args.enabled }),
  check_for_update: () => null,
  launch_workspace: () => [],
  apply_secondary_hotkey: (_stored, args): ShortcutResult => ({
    shortcut: String(args.shortcut),
    registered: true,
    message: 'Dedicated shortcut registered.',
  }),
  clear_secondary_hotkey: (stored) => stored,
  set_window_mode: nothing,
  collapse_dock: nothing,
  open_quick_path: nothing,
  reveal_quick_path: nothing,
  set_trigger_hidden: (stored, args) => ({ ...stored, triggerHidden: args.hidden }),
  set_trigger_locked: (stored, args) => ({ ...stored, triggerLocked: args.locked }),
  reset_trigger_position: (stored) => ({ ...stored, triggerX: null, triggerY: null }),
  get_system_audio: () => ({ level: 42, muted: false }),
  set_system_volume: (_stored, args) => {
    const level = args.level === undefined ? 42 : Number(args.level);
    return { level: Math.min(100, Math.max(0, level)), muted: false };
  },
  set_system_muted: (_stored, args) => ({ level: 42, muted: Boolean(args.muted) }),
  set_desktop_wallpaper: (_stored, args) => (args.path === undefined ? '' : String(args.path)),
  set_lock_screen_wallpaper: (_stored, args) => (args.path === undefined ? '' : String(args.path)),
  minimize_target_if_foreground: () => true,
  controller_summon: nothing,
  set_controller_capture: nothing,
  poll_controller_capture: () => ({ connected: false, binding: null }),
  set_controller_summon_binding: (stored, args) => ({
    ...stored,
    controllerEnabled: true,
    controllerSummon: true,
    controllerSummonBinding: args.binding,
  }),
  controller_diagnostics: (stored): ControllerStatus => ({
    connected: false,
    controllerName: 'No controller detected',
    backend: 'None',
    liveButtons: [],
    capturedChord: null,
    savedChord: stored.controllerSummonBinding,
    neutral: true,
    latched: false,
    lastTestResult: null,
  }),
  report_web_controller: nothing,
  test_controller_shortcut: nothing,
  trace_non_visibility_input: nothing,
  export_visibility_diagnostics: nothing,
  controller_web_summon: () => 'Design preview controller shortcut handled.',
  visibility_diagnostics: () => [],
};

/**
 * The design-preview answer of one command. The stored record is read first for every command,
 * so a damaged record fails them all, "save_settings" included.
 */
export function designPreviewAnswer(command: string, args: Args = {}): unknown {
  const stored = readStoredRecord();
  if (command === 'save_settings') {
    // A call without a record stores JSON null (the defaults) rather than text that is not JSON,
    // which would make every later command fail.
    window.localStorage.setItem(designPreviewStorageKey, JSON.stringify(args.settings ?? null));
    return args.settings;
  }
  const answer = Object.hasOwn(answers, command) ? answers[command] : nothing;
  return answer(stored, args);
}
