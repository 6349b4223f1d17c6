import { isDesktopShell } from '../bridge/commands';
import { cloneDefaultSettings } from '../settings/defaults';
import type { AppState } from './types';

/** The App's first state: parked and unloaded in the shell, shown in orbit in the design preview. */
export function initialAppState(): AppState {
  const shell = isDesktopShell();
  return {
    settings: cloneDefaultSettings(),
    settingsLoaded: false,
    settingsSaveAllowed: false,
    windows: [],
    monitors: [],
    fortniteRunning: false,
    enumerationMs: 0,
    quickAccess: { apps: [], folders: [] },
    controllerReady: false,
    windowFocused: shell ? document.hasFocus() : true,
    windowVisible: !shell,
    parkedByShell: false,
    windowMode: shell ? 'compact' : 'orbit',
    modeSwitching: false,
    view: 'tessal',
    settingsTab: 'general',
    launcherCategory: 'home',
    launcherSearch: '',
    launcherIndex: 0,
    tessalFilter: 'all',
    tessalSearch: '',
    selectedHwnd: '',
    previewStates: {},
    keyboardTarget: null,
    armedMinimize: { armed: false, window: null },
    quickActionsOpen: false,
    quickActionsTargetHwnd: null,
    bindingTarget: null,
    chordRecorderOpen: false,
    advancedGuideOpen: false,
    tutorialOpen: false,
    systemAudio: null,
    wallpaperBusy: false,
    addMenuRequests: 0,
    toasts: [],
    updaterStatus: null,
    availableUpdate: null,
    updateChecking: false,
    diagnosticsReport: null,
    controllerDiagnostics: null,
  };
}
