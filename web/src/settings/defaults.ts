import type { WorkspaceApp } from '../types';

export interface Workspace {
  id: string;
  name: string;
  apps: WorkspaceApp[];
  shortcut: string | null;
}

export interface FortniteSettings {
  enabled: boolean;
  companionOnly: boolean;
  companionApps: string[];
  reduceEffects: boolean;
}

export interface AppSettings {
  version: number;
  hotkey: string;
  hotkeyEnabled: boolean;
  holdToSwitch: boolean;
  doubleTapPrevious: boolean;
  controllerEnabled: boolean;
  controllerHaptics: boolean;
  controllerSummon: boolean;
  controllerSummonBinding: string;
  controllerDeadzone: number;
  controllerRepeatMs: number;
  soundEnabled: boolean;
  soundVolume: number;
  ambientSound: boolean;
  reducedMotion: boolean;
  highContrast: boolean;
  particleDensity: string;
  animationQuality: string;
  animationIntensity: number;
  theme: string;
  launchAtStartup: boolean;
  openOnCursorMonitor: boolean;
  tessalMonitor: string | null;
  dockEdge: string;
  dockSize: string;
  dockPersistent: boolean;
  dockAutoCollapse: boolean;
  defaultDockRing: string;
  triggerHidden: boolean;
  triggerLocked: boolean;
  triggerX: number | null;
  triggerY: number | null;
  defaultFilter: string;
  sortBy: string;
  favoriteApps: string[];
  favoriteFiles: string[];
  favoriteFolders: string[];
  favoriteShortcuts: Record<string, string>;
  hiddenApps: string[];
  workspaces: Workspace[];
  tutorialSeen: boolean;
  updateChannel: string;
  fortnite: FortniteSettings;
}

/** The page's copy of the native defaults, key for key and in the same order. */
export const defaultSettings: Readonly<AppSettings> = Object.freeze({
  version: 4,
  hotkey: 'Ctrl+Alt+Space',
  hotkeyEnabled: true,
  holdToSwitch: false,
  doubleTapPrevious: true,
  controllerEnabled: true,
  controllerHaptics: true,
  controllerSummon: true,
  controllerSummonBinding: 'menu+dpad-up',
  controllerDeadzone: 0.55,
  controllerRepeatMs: 260,
  soundEnabled: true,
  soundVolume: 0.35,
  ambientSound: false,
  reducedMotion: false,
  highContrast: false,
  particleDensity: 'medium',
  animationQuality: 'high',
  animationIntensity: 0.8,
  theme: 'neon',
  launchAtStartup: false,
  openOnCursorMonitor: true,
  tessalMonitor: null,
  dockEdge: 'bottom',
  dockSize: 'medium',
  dockPersistent: true,
  dockAutoCollapse: false,
  defaultDockRing: 'running',
  triggerHidden: false,
  triggerLocked: false,
  triggerX: null,
  triggerY: null,
  defaultFilter: 'all',
  sortBy: 'recent',
  favoriteApps: [],
  favoriteFiles: [],
  favoriteFolders: [],
  favoriteShortcuts: {},
  hiddenApps: [],
  workspaces: [],
  tutorialSeen: false,
  updateChannel: 'stable',
  fortnite: {
    enabled: false,
    companionOnly: false,
    companionApps: ['Discord.exe', 'Spotify.exe', 'msedge.exe', 'chrome.exe', 'zorvane-pellorin.exe'],
    reduceEffects: true,
  },
}) as AppSettings;

/** A fresh, mutable copy of the defaults (nested lists included). */
export function cloneDefaultSettings(): AppSettings {
  return structuredClone(defaultSettings) as AppSettings;
}
