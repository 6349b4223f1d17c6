// Shapes of the native side's replies and event payloads, as the page receives them.

export interface WindowEntry {
  hwnd: string;
  title: string;
  executable: string;
  processPath: string;
  processId: number;
  monitorId: string;
  monitorName: string;
  monitorIndex: number;
  minimized: boolean;
  maximized: boolean;
  iconDataUrl: string | null;
  zOrder: number;
}

export interface WindowList {
  windows: WindowEntry[];
  fortniteRunning: boolean;
  enumerationMs: number;
}

export interface MonitorEntry {
  id: string;
  name: string;
  index: number;
  x: number;
  y: number;
  width: number;
  height: number;
  workX: number;
  workY: number;
  workWidth: number;
  workHeight: number;
  primary: boolean;
}

export interface QuickAccessEntry {
  key: string;
  title: string;
  path: string;
  kind: 'application' | 'folder';
  iconDataUrl: string | null;
}

export interface QuickAccessResult {
  apps: QuickAccessEntry[];
  folders: QuickAccessEntry[];
}

export interface SystemAudioState {
  level: number;
  muted: boolean;
}

export interface PreviewSyncResult {
  hwnd: string;
  live: boolean;
  reason: string | null;
}

export interface ShortcutResult {
  shortcut: string;
  registered: boolean;
  message: string;
}

export interface UpdaterStatus {
  configured: boolean;
  signingReady: boolean;
  channel: string;
  endpoint: string;
  message: string;
}

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
  date: string | null;
}

export interface UpdateProgress {
  event: 'downloading' | 'installing';
  downloaded: number;
  total: number | null;
}

export interface DiagnosticsReport {
  appVersion: string;
  os: string;
  architecture: string;
  monitorCount: number;
  visibleWindowCount: number;
  fortniteRunning: boolean;
  hotkeyRegistered: boolean;
  updaterConfigured: boolean;
  signingReady: boolean;
  uptimeSeconds: number;
  lastOpenMs: number | null;
  lastEnumerationMs: number | null;
  settingsRecoveryNotice?: string | null;
}

export interface ControllerStatus {
  connected: boolean;
  controllerName: string;
  backend: string;
  liveButtons: string[];
  capturedChord: string | null;
  savedChord: string;
  neutral: boolean;
  latched: boolean;
  lastTestResult: string | null;
}

export interface WorkspaceApp {
  executable: string;
  arguments: string[];
}
