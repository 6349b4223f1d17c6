import { useEffect, useMemo, useRef } from 'react';
import { invokeCommand, isDesktopShell, listenEvent, type Unsubscribe } from '../bridge/commands';
import type { AppSettings } from '../settings/defaults';
import { overlaySettings } from '../settings/overlay';
import { setAmbientHum } from '../sound/sound';
import type { ControllerStatus, MonitorEntry, QuickAccessResult, SystemAudioState, UpdaterStatus } from '../types';
import { createRefs, now, type AppContext } from './context';
import { createCore } from './core';
import { errorText } from './errors';
import { createEventReactions, subscribedEvents } from './eventReactions';
import { initialAppState } from './initialState';
import { createNavigation } from './navigation';
import { createScreenActions } from './screenActions';
import { useAppStore } from './store';
import { createTessal, quickActionsWindow } from './tessal';
import { createTriggerActions } from './triggerActions';
import { createLauncherActions } from './launcherActions';
import { createTessalActions } from './tessalActions';
import { useLivePreviews } from './livePreviews';
import { useAppInput } from '../input/appInput';
import type { AppState } from './types';

export const settingsSaveDelayMs = 220;
export const windowScanIntervalMs = 3000;
export const controllerPollIntervalMs = 250;
export const silentUpdateCheckDelayMs = 5000;
const blurCollapseDelayMs = 220;

function createModel(context: AppContext) {
  const core = createCore(context);
  const navigation = createNavigation(context, core);
  const tessal = createTessal(context, core);
  const screen = createScreenActions(context, core, navigation);
  const reactions = createEventReactions(context, core, tessal, screen);
  const trigger = createTriggerActions(context, core);
  const launcher = createLauncherActions(context, core, navigation, tessal);
  const tessalActions = createTessalActions(context, core, tessal, navigation);
  const setState = (change: Partial<AppState>) => context.store.patch(change);
  return { ...core, ...navigation, ...tessal, ...screen, ...trigger, ...launcher, ...tessalActions, reactions, setState };
}

/** The root component's state, references and handlers; the frame draws from it. */
export function useAppModel() {
  const [state, store] = useAppStore(initialAppState);
  const refsHolder = useRef<ReturnType<typeof createRefs> | null>(null);
  refsHolder.current ??= createRefs();
  const refs = refsHolder.current;
  const model = useMemo(() => createModel({ store, refs }), [store, refs]);

  // Start-up: the loads go out first, then the nine subscriptions one after another, then the
  // readiness call. Answers and confirmations that arrive after an unmount are dropped.
  useEffect(() => {
    let mounted = true;
    const unsubscribes: Unsubscribe[] = [];

    Promise.all([
      invokeCommand<unknown>('get_settings'),
      invokeCommand<MonitorEntry[]>('get_monitors'),
      invokeCommand<UpdaterStatus>('get_updater_status'),
    ]).then(
      ([record, monitors, updaterStatus]) => {
        if (!mounted) return;
        const settings = overlaySettings(record);
        // A launcher that "tessal-open" opened while the load was in flight keeps the open
        // windows it was opened on.
        const openedMeanwhile = store.get().windowMode === 'orbit' && store.get().launcherCategory === 'windows';
        store.patch({
          settings,
          tessalFilter: settings.defaultFilter as AppState['tessalFilter'],
          ...(openedMeanwhile ? {} : { launcherCategory: 'home' as const }),
          monitors,
          updaterStatus,
          tutorialOpen: !settings.tutorialSeen,
          ...(settings.tutorialSeen ? {} : { windowMode: 'panel' as const }),
          settingsLoaded: true,
          settingsSaveAllowed: true,
        });
      },
      (error) => {
        if (!mounted) return;
        refs.settingsLoadError = errorText(error);
        store.patch({ settingsLoaded: true });
        model.showToast('error', 'Settings recovery', refs.settingsLoadError);
      },
    );
    invokeCommand<QuickAccessResult>('get_quick_access').then(
      (quickAccess) => {
        if (mounted) store.patch({ quickAccess });
      },
      (error) => {
        if (mounted) model.showToast('warning', 'App shortcuts unavailable', errorText(error));
      },
    );

    void (async () => {
      for (const name of subscribedEvents) {
        let unsubscribe: Unsubscribe;
        try {
          unsubscribe = await listenEvent(name, (payload) => model.reactions[name](payload));
        } catch {
          return;
        }
        if (!mounted) {
          unsubscribe();
          return;
        }
        unsubscribes.push(unsubscribe);
      }
      if (mounted) invokeCommand('frontend_ready').catch(() => {});
    })();

    return () => {
      mounted = false;
      for (const unsubscribe of unsubscribes.splice(0)) unsubscribe();
      for (const timer of refs.toastTimers) window.clearTimeout(timer);
      refs.toastTimers.clear();
      if (refs.volumeTimer !== null) window.clearTimeout(refs.volumeTimer);
      refs.volumeTimer = null;
    };
  }, [model, store, refs]);

  // The debounced save: the whole copy, 220 ms after its last change, once the load has succeeded.
  const { settings, settingsSaveAllowed } = state;
  useEffect(() => {
    if (!settingsSaveAllowed) return;
    const timer = window.setTimeout(() => {
      invokeCommand<AppSettings>('save_settings', { settings: store.get().settings }).catch((error) =>
        model.showToast('error', 'Settings not saved', errorText(error)),
      );
    }, settingsSaveDelayMs);
    return () => window.clearTimeout(timer);
  }, [settings, settingsSaveAllowed, model, store]);

  // Window focus tracking; the first value is taken with the initial state.
  useEffect(() => {
    const onFocus = () => store.patch({ windowFocused: true });
    const onBlur = () => store.patch({ windowFocused: false });
    window.addEventListener('focus', onFocus);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('blur', onBlur);
    };
  }, [store]);

  // The window scan, at once and every three seconds while the launcher or the tessal view shows.
  const { windowVisible, windowMode, launcherCategory } = state;
  useEffect(() => {
    if (!windowVisible || (windowMode !== 'orbit' && windowMode !== 'tessal')) return;
    void model.scanWindows();
    const timer = window.setInterval(() => void model.scanWindows(), windowScanIntervalMs);
    return () => window.clearInterval(timer);
  }, [windowVisible, windowMode, launcherCategory, model]);

  // The master-audio load for the PC-controls category; a late answer is dropped.
  const audioWanted = windowVisible && windowMode === 'orbit' && launcherCategory === 'system';
  useEffect(() => {
    if (!audioWanted) return;
    let current = true;
    invokeCommand<SystemAudioState>('get_system_audio').then(
      (systemAudio) => {
        if (current) store.patch({ systemAudio });
      },
      (error) => model.showToast('warning', 'Volume controls unavailable', errorText(error)),
    );
    return () => {
      current = false;
    };
  }, [audioWanted, model, store]);

  // The controller status poll on the audio tab, without waiting for earlier requests.
  const pollController = windowVisible && state.view === 'settings' && state.settingsTab === 'audio';
  useEffect(() => {
    if (!pollController) return;
    let current = true;
    const poll = () => {
      invokeCommand<ControllerStatus>('controller_diagnostics').then(
        (controllerDiagnostics) => {
          if (current) store.patch({ controllerDiagnostics });
        },
        () => {},
      );
    };
    poll();
    const timer = window.setInterval(poll, controllerPollIntervalMs);
    return () => {
      current = false;
      window.clearInterval(timer);
    };
  }, [pollController, store]);

  // The ambient hum plays while the Tessal is shown expanded.
  const { soundEnabled, ambientSound, soundVolume } = settings;
  useEffect(() => {
    setAmbientHum(windowVisible && windowMode !== 'compact', soundEnabled && ambientSound, soundVolume);
    return () => setAmbientHum(false, false, 0);
  }, [windowVisible, windowMode, soundEnabled, ambientSound, soundVolume]);

  // The silent update check, 5 s after a load whose updater can verify signatures.
  const signingReady = state.settingsLoaded && state.updaterStatus?.signingReady === true;
  const { updateChannel } = settings;
  useEffect(() => {
    if (!signingReady) return;
    const timer = window.setTimeout(() => void model.checkForUpdate(true), silentUpdateCheckDelayMs);
    return () => window.clearTimeout(timer);
  }, [signingReady, updateChannel, model]);

  // The diagnostics report reloads each time the About tab of the settings view is entered.
  const onAboutTab = state.view === 'settings' && state.settingsTab === 'about';
  useEffect(() => {
    if (onAboutTab) void model.loadDiagnostics();
  }, [onAboutTab, model]);

  // Collapsing the launcher when another application takes the focus.
  const blurCollapse =
    isDesktopShell() &&
    windowMode === 'orbit' &&
    settings.dockAutoCollapse &&
    !state.quickActionsOpen &&
    state.bindingTarget === null &&
    !state.tutorialOpen;
  useEffect(() => {
    if (!blurCollapse) return;
    let timer: number | null = null;
    const onBlur = () => {
      if (timer !== null) window.clearTimeout(timer);
      timer = window.setTimeout(() => {
        timer = null;
        if (!document.hasFocus() && now() >= refs.blurGuardUntil) model.collapseToTrigger();
      }, blurCollapseDelayMs);
    };
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('blur', onBlur);
      if (timer !== null) window.clearTimeout(timer);
    };
  }, [blurCollapse, model, refs]);

  useAppInput(model, store, refs, state);

  const tessalWindows = store.tessalWindows();
  useLivePreviews(state, store, tessalWindows.map((window) => window.hwnd).join(' '));
  const derived = {
    tessalWindows,
    launcherItems: store.launcherItems(),
    selectedTessalIndex: model.selectedTessalIndex(),
    selectedTessalWindow: model.selectedTessalWindow(),
    quickActionsWindow: quickActionsWindow(state, tessalWindows),
    navigationSnapshot: {
      windowMode: state.windowMode,
      view: state.view,
      settingsTab: state.settingsTab,
      launcherCategory: state.launcherCategory,
    },
    bindingCurrent: bindingCurrent(state),
  };
  return { state, refs, ...model, ...derived };
}

/** The text the shortcut binder shows as the current binding. */
function bindingCurrent(state: AppState): string {
  const target = state.bindingTarget;
  if (!target) return '';
  const text = target.kind === 'main' ? state.settings.hotkey : target.current;
  return text === '' ? 'Unbound' : text;
}

export type AppModel = ReturnType<typeof useAppModel>;
