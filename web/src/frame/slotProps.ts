// The properties the frame hands each screen and dialog it mounts. The components read them from
// here, and the frame's slots too, so imports run from the frame to the screens and never back.
import type { AppModel } from '../app/useAppModel';
import type { LauncherItem } from '../app/launcherItems';
import type { SettingsTab, WindowMode } from '../app/types';
import type { AppSettings, Workspace } from '../settings/defaults';
import type {
  ControllerStatus,
  DiagnosticsReport,
  MonitorEntry,
  SystemAudioState,
  UpdateInfo,
  UpdaterStatus,
  WindowEntry,
} from '../types';

export type { LauncherItem };

/** A callback whose work runs natively hands back its promise; others return nothing. */
type Handler<A extends unknown[] = []> = (...args: A) => unknown;

export type QuickAccessKind = 'application' | 'file' | 'folder';
export type WallpaperTarget = 'desktop' | 'lockscreen';

export interface RadialLauncherProps {
  mode: WindowMode;
  category: string;
  items: readonly LauncherItem[];
  selectedIndex: number;
  hotkey: string;
  controllerReady: boolean;
  controllerShortcut: string;
  triggerHidden: boolean;
  triggerLocked: boolean;
  onExpand: Handler;
  onCollapse: Handler;
  onTriggerHidden: Handler<[hidden: boolean]>;
  onLock: Handler<[locked: boolean]>;
  onMoveTrigger: Handler;
  onRotate: Handler<[step: number]>;
  onActivate: Handler<[index: number]>;
  onBack: Handler;
  onAdd: Handler<[kind: QuickAccessKind]>;
  onAddWebsite: Handler<[text: string]>;
  search: string;
  onSearch: Handler<[text: string]>;
  onSearchStart: Handler;
  onOpenActivity: Handler;
  onOpenSystem: Handler;
  onSelect: Handler<[index: number]>;
  onQuickActions: Handler<[index: number]>;
  onReveal: Handler<[item: LauncherItem]>;
  onPin: Handler<[item: LauncherItem]>;
  onOpenTessal: Handler;
  systemAudio: SystemAudioState | null;
  onVolumeChange: Handler<[level: number]>;
  onMuteChange: Handler<[muted: boolean]>;
  onChooseWallpaper: Handler<[target: WallpaperTarget]>;
  wallpaperBusy: boolean;
  autoRotate: boolean;
  /** Grows each time the App asks for the add menu (Enter or the pad on the "add" entry). */
  addMenuRequests: number;
}

export interface FavoritesScreenProps {
  settings: AppSettings;
  windows: WindowEntry[];
  onActivate: Handler<[window: WindowEntry]>;
  onLaunch: Handler<[entry: string]>;
  onAdd: Handler;
  onRemove: Handler<[entry: string]>;
  onUnhide: Handler<[entry: string]>;
  onBind: Handler<[entry: string, current: string]>;
  onClearBind: Handler<[entry: string]>;
}

export interface WorkspacesScreenProps {
  settings: AppSettings;
  windows: WindowEntry[];
  onCreate: Handler<[name: string, windows: WindowEntry[]]>;
  onDelete: Handler<[id: string]>;
  onLaunch: Handler<[workspace: Workspace]>;
  onBind: Handler<[workspace: Workspace]>;
  onClearBind: Handler<[workspace: Workspace]>;
}

export interface SettingsScreenProps {
  settings: AppSettings;
  monitors: MonitorEntry[];
  initialTab: SettingsTab;
  updater: UpdaterStatus | null;
  update: UpdateInfo | null;
  updateChecking: boolean;
  diagnostics: DiagnosticsReport | null;
  controllerDiagnostics: ControllerStatus | null;
  updateSettings: (change: (settings: AppSettings) => AppSettings) => void;
  onTab: Handler<[tab: SettingsTab]>;
  onBindHotkey: Handler;
  onBindController: Handler;
  onTestControllerShortcut: Handler;
  onHotkeyEnabled: Handler<[enabled: boolean]>;
  onTriggerHidden: Handler<[hidden: boolean]>;
  onTriggerLocked: Handler<[locked: boolean]>;
  onResetTriggerPosition: Handler;
  onAutostart: Handler<[enabled: boolean]>;
  onUpdateChannel: Handler<[channel: string]>;
  onExport: Handler;
  onExportDiagnostics: Handler;
  onImport: Handler;
  onReplayTutorial: Handler;
  onTestSound: Handler;
  onCheckUpdate: Handler;
  onInstallUpdate: Handler;
  onRefreshDiagnostics: Handler;
}

export interface QuickActionsDialogProps {
  window: WindowEntry;
  monitors: MonitorEntry[];
  favorite: boolean;
  onMinimize: Handler;
  onFavorite: Handler;
  onHide: Handler;
  onMove: Handler<[index: number]>;
  onCloseWindow: Handler;
  onDismiss: Handler;
}

export interface HotkeyRecorderProps {
  current: string;
  title: string;
  onApply: (shortcut: string) => Promise<unknown>;
  onReset?: () => Promise<unknown>;
  onClose: Handler;
}

export interface OnScreenKeyboardProps {
  value: string;
  title: string;
  onChange: Handler<[text: string]>;
  onDone: Handler;
  onClose: Handler;
}

export interface ControllerChordRecorderProps {
  current: string;
  onApply: (binding: string) => Promise<unknown>;
  onClose: Handler;
}

export interface TutorialDialogProps {
  onFinish: Handler;
  /** Absent for the first-run tutorial, which cannot be dismissed. */
  onClose?: Handler;
}

/** The tessal view and its guide are drawn in place and read the App model directly. */
export interface InPlaceProps {
  app: FrameModel;
}

export type FrameModel = AppModel;
