import type { AppSettings } from '../settings/defaults';
import type {
  ControllerStatus,
  DiagnosticsReport,
  MonitorEntry,
  PreviewSyncResult,
  QuickAccessResult,
  SystemAudioState,
  UpdateInfo,
  UpdaterStatus,
  WindowEntry,
} from '../types';

export type WindowMode = 'compact' | 'orbit' | 'tessal' | 'panel';
export type View = 'tessal' | 'favorites' | 'workspaces' | 'settings';
export type SettingsTab = 'general' | 'appearance' | 'audio' | 'fortnite' | 'about';
export type TessalFilter = 'all' | 'favorites' | 'companion';
export type KeyboardTarget = 'tessal' | 'launcher';
export type ToastTone = 'success' | 'error' | 'warning' | 'info';

export interface Toast {
  id: number;
  tone: ToastTone;
  title: string;
  message: string;
}

export interface NavigationSnapshot {
  windowMode: WindowMode;
  view: View;
  settingsTab: SettingsTab;
  launcherCategory: string;
}

export type BindingTarget =
  | { kind: 'main' }
  | { kind: 'favorite'; target: string; current: string }
  | { kind: 'workspace'; target: string; current: string; name: string };

/** The last window switched to from the page, which the controller may put away again. */
export interface ArmedMinimize {
  armed: boolean;
  window: WindowEntry | null;
}

export interface AppState {
  settings: AppSettings;
  settingsLoaded: boolean;
  /** The start-up load succeeded; until then (and after a failed load, for good) nothing is saved. */
  settingsSaveAllowed: boolean;
  windows: WindowEntry[];
  monitors: MonitorEntry[];
  fortniteRunning: boolean;
  enumerationMs: number;
  quickAccess: QuickAccessResult;
  controllerReady: boolean;
  windowFocused: boolean;
  windowVisible: boolean;
  /** The shell has parked the window off screen (a hidden start, or a hide). */
  parkedByShell: boolean;
  windowMode: WindowMode;
  /** The page asked for a new window mode and draws nothing until the window has its size. */
  modeSwitching: boolean;
  view: View;
  settingsTab: SettingsTab;
  launcherCategory: string;
  launcherSearch: string;
  launcherIndex: number;
  tessalFilter: TessalFilter;
  tessalSearch: string;
  selectedHwnd: string;
  previewStates: Record<string, PreviewSyncResult>;
  keyboardTarget: KeyboardTarget | null;
  armedMinimize: ArmedMinimize;
  quickActionsOpen: boolean;
  /** The window Quick Actions was opened for, held while that dialog stays open. */
  quickActionsTargetHwnd: string | null;
  bindingTarget: BindingTarget | null;
  chordRecorderOpen: boolean;
  advancedGuideOpen: boolean;
  tutorialOpen: boolean;
  systemAudio: SystemAudioState | null;
  wallpaperBusy: boolean;
  /** Counts requests to open the launcher's add menu from outside a click on the "add" entry. */
  addMenuRequests: number;
  toasts: Toast[];
  updaterStatus: UpdaterStatus | null;
  availableUpdate: UpdateInfo | null;
  updateChecking: boolean;
  diagnosticsReport: DiagnosticsReport | null;
  controllerDiagnostics: ControllerStatus | null;
}

export type StatePatch = Partial<AppState> | ((state: AppState) => Partial<AppState>);
