import type { CSSProperties, ReactNode } from 'react';
import { invokeCommand, launchApps } from '../bridge/commands';
import { samePath, windowPath } from '../bridge/paths';
import { controllerChordLabel } from '../input/controllerChords';
import { playSound } from '../sound/sound';
import { ToastStack } from '../toasts/ToastStack';
import { hideToTray, launchFavorite, minimizeTessal, removeFavorite, unhideApp } from './frameActions';
import {
  effectiveParticleDensity,
  fortniteProfileActive,
  keyboardText,
  keyboardTitle,
  locationText,
  recorderTitle,
  rootClassName,
  rootStyle,
} from './frameText';
import { LoadingGate } from './LoadingGate';
import { PaintWarmup, usePaintWarmup } from './PaintWarmup';
import { ParticleField } from './ParticleField';
import { Sidebar } from './Sidebar';
import { frameComponents, type FrameComponents, type FrameModel } from './slots';
import { TitleBar } from './TitleBar';

interface FrameProps {
  app: FrameModel;
  /** The mounted screens and dialogs; tests hand in their own. */
  components?: FrameComponents;
}

function rootProps(base: 'orbital-root' | 'app-shell', app: FrameModel) {
  const { settings, windowMode } = app.state;
  return {
    className: rootClassName(base, settings, base === 'app-shell' ? windowMode : undefined),
    style: rootStyle(settings) as CSSProperties,
  };
}

function RadialLauncherSlot({ app, c }: { app: FrameModel; c: FrameComponents }) {
  const Launcher = c.RadialLauncher;
  if (!Launcher) return null;
  const { state } = app;
  const { settings } = state;
  const set = app.setState;
  // The wrapper draws no box of its own; it only makes the launcher inert behind a dialog of the
  // orbit (the panel's dialogs are not drawn there, though one may stay open for the panel).
  return (
    <div className="launcher-host" inert={orbitDialogShown(app, c) || undefined}>
      <Launcher
        mode={state.windowMode}
        category={state.launcherCategory}
        items={app.launcherItems}
        selectedIndex={state.launcherIndex}
        hotkey={settings.hotkey}
        controllerReady={state.controllerReady}
        controllerShortcut={controllerChordLabel(settings.controllerSummonBinding)}
        triggerHidden={settings.triggerHidden}
        triggerLocked={settings.triggerLocked}
        onExpand={app.expandLauncher}
        onCollapse={app.collapseToTrigger}
        // Hiding the trigger from the launcher hides the window at once as well.
        onTriggerHidden={(hidden) => app.setTriggerHidden(hidden, hidden)}
        onLock={app.setTriggerLocked}
        onMoveTrigger={app.moveTrigger}
        onRotate={app.stepLauncher}
        onActivate={app.activateLauncherItem}
        onBack={app.launcherBack}
        onAdd={app.addQuickAccess}
        onAddWebsite={app.addWebsite}
        search={state.launcherSearch}
        onSearch={(text) => set({ launcherSearch: text })}
        onSearchStart={() => app.openCategory('apps')}
        onOpenActivity={() => app.openCategory('windows')}
        onOpenSystem={() => app.openCategory('system')}
        onSelect={(index) => set({ launcherIndex: index })}
        onQuickActions={app.openQuickActionsForItem}
        onReveal={app.revealItem}
        onPin={app.pinItem}
        onOpenTessal={() => app.showView('tessal')}
        systemAudio={state.systemAudio}
        onVolumeChange={app.setVolume}
        onMuteChange={app.setMuted}
        onChooseWallpaper={app.chooseBackgroundImage}
        wallpaperBusy={state.wallpaperBusy}
        // Until the stored settings arrive a reduced-motion user's wheel must not start turning.
        autoRotate={state.settingsLoaded && !settings.reducedMotion}
        addMenuRequests={state.addMenuRequests}
      />
    </div>
  );
}

function OnScreenKeyboardSlot({ app, c }: { app: FrameModel; c: FrameComponents }) {
  const Keyboard = c.OnScreenKeyboard;
  const target = app.state.keyboardTarget;
  if (!Keyboard || !target) return null;
  const close = () => app.setState({ keyboardTarget: null });
  return (
    <Keyboard
      value={keyboardText(target, app.state.tessalSearch, app.state.launcherSearch)}
      title={keyboardTitle(target)}
      onChange={app.setKeyboardText}
      onDone={close}
      onClose={close}
    />
  );
}

function QuickActionsSlot({ app, c }: { app: FrameModel; c: FrameComponents }) {
  const Dialog = c.QuickActionsDialog;
  const window = app.quickActionsWindow;
  if (!Dialog || !app.state.quickActionsOpen || !window) return null;
  const send = app.sendWindowCommand;
  const path = windowPath(window);
  return (
    <Dialog
      window={window}
      monitors={app.state.monitors}
      favorite={app.state.settings.favoriteApps.some((entry) => samePath(entry, path))}
      onMinimize={() => send('minimize_target')}
      onFavorite={() => app.toggleFavoriteWindow(window)}
      onHide={app.hideSelectedWindow}
      onMove={(index) => send('move_target_to_monitor', { monitorIndex: index })}
      onCloseWindow={() => send('close_target')}
      onDismiss={() => app.setState({ quickActionsOpen: false })}
    />
  );
}

/**
 * While one of these dialogs shows over the panel or the launcher, what lies behind it takes no
 * keys, focus or presses and is hidden from assistive technology, so its own controls cannot act
 * behind the dialog; the panel's title bar and sidebar stay usable to the pointer (the dialog keeps
 * the keyboard focus).
 */
/** The dialogs the orbit draws over the launcher. */
function orbitDialogShown(app: FrameModel, c: FrameComponents): boolean {
  const { state } = app;
  return (!!c.QuickActionsDialog && state.quickActionsOpen && !!app.quickActionsWindow) || (!!c.OnScreenKeyboard && state.keyboardTarget !== null);
}

function blockingDialogShown(app: FrameModel, c: FrameComponents): boolean {
  const { state } = app;
  return (
    orbitDialogShown(app, c) ||
    (!!c.AdvancedViewGuide && state.advancedGuideOpen) ||
    (!!c.HotkeyRecorder && state.bindingTarget !== null) ||
    (!!c.ControllerChordRecorder && state.chordRecorderOpen) ||
    (!!c.TutorialDialog && state.tutorialOpen)
  );
}

function MainArea({ app, c }: { app: FrameModel; c: FrameComponents }) {
  const { state } = app;
  const set = app.setState;
  let screen: ReactNode = null;
  if (state.view === 'tessal') {
    const View = c.TessalView;
    screen = View ? <View app={app} /> : null;
  } else if (state.view === 'favorites') {
    const Favorites = c.FavoritesScreen;
    screen = Favorites ? (
      <Favorites
        settings={state.settings}
        windows={state.windows}
        onActivate={app.switchToWindow}
        onLaunch={(entry) => launchFavorite(entry, { launchApps, showToast: app.showToast })}
        onAdd={app.pinApplication}
        onRemove={(entry) => removeFavorite(entry, app.updateSettings)}
        onUnhide={(entry) => unhideApp(entry, app.updateSettings)}
        onBind={(entry, current) => set({ bindingTarget: { kind: 'favorite', target: entry, current } })}
        onClearBind={(entry) => app.clearShortcutBinding('favorite', entry)}
      />
    ) : null;
  } else if (state.view === 'workspaces') {
    const Workspaces = c.WorkspacesScreen;
    screen = Workspaces ? (
      <Workspaces
        settings={state.settings}
        windows={state.windows}
        onCreate={app.createWorkspace}
        onDelete={app.deleteWorkspace}
        onLaunch={app.launchWorkspace}
        onBind={(workspace) =>
          set({
            bindingTarget: { kind: 'workspace', target: workspace.id, current: workspace.shortcut ?? '', name: workspace.name },
          })
        }
        onClearBind={(workspace) => app.clearShortcutBinding('workspace', workspace.id)}
      />
    ) : null;
  } else if (state.view === 'settings') {
    const Settings = c.SettingsScreen;
    const { settings } = state;
    screen = Settings ? (
      <Settings
        settings={settings}
        monitors={state.monitors}
        initialTab={state.settingsTab}
        updater={state.updaterStatus}
        update={state.availableUpdate}
        updateChecking={state.updateChecking}
        diagnostics={state.diagnosticsReport}
        controllerDiagnostics={state.controllerDiagnostics}
        updateSettings={app.updateSettings}
        onTab={app.setSettingsTab}
        onBindHotkey={() => set({ bindingTarget: { kind: 'main' } })}
        onBindController={() => set({ chordRecorderOpen: true })}
        onTestControllerShortcut={app.testControllerShortcut}
        onHotkeyEnabled={app.setShortcutEnabled}
        // Unlike the launcher's, the settings switch leaves the window shown.
        onTriggerHidden={(hidden) => app.setTriggerHidden(hidden)}
        onTriggerLocked={app.setTriggerLocked}
        onResetTriggerPosition={app.resetTriggerPosition}
        onAutostart={app.setLaunchAtStartup}
        onUpdateChannel={app.setUpdateChannel}
        onExport={app.exportSettings}
        onExportDiagnostics={app.exportDiagnostics}
        onImport={app.importSettings}
        onReplayTutorial={() => set({ tutorialOpen: true })}
        onTestSound={() => playSound('confirm', settings.soundEnabled, settings.soundVolume, settings.theme)}
        onCheckUpdate={() => app.checkForUpdate(false)}
        onInstallUpdate={app.installUpdate}
        onRefreshDiagnostics={app.loadDiagnostics}
      />
    ) : null;
  }
  return <main inert={blockingDialogShown(app, c) || undefined}>{screen}</main>;
}

/** The dialogs over the panel shell, in their stacking order: later ones lie over earlier ones. */
function PanelDialogs({ app, c }: { app: FrameModel; c: FrameComponents }) {
  const { state } = app;
  const set = app.setState;
  const Guide = c.AdvancedViewGuide;
  const Recorder = c.HotkeyRecorder;
  const ChordRecorder = c.ControllerChordRecorder;
  const Tutorial = c.TutorialDialog;
  const binding = state.bindingTarget;
  return (
    <>
      {Guide && state.advancedGuideOpen ? <Guide app={app} /> : null}
      <QuickActionsSlot app={app} c={c} />
      {Recorder && binding ? (
        <Recorder
          current={app.bindingCurrent}
          title={recorderTitle(binding)}
          onApply={app.applyShortcutBinding}
          onReset={binding.kind === 'main' ? app.resetMainShortcut : undefined}
          onClose={() => set({ bindingTarget: null })}
        />
      ) : null}
      <OnScreenKeyboardSlot app={app} c={c} />
      {ChordRecorder && state.chordRecorderOpen ? (
        <ChordRecorder
          current={state.settings.controllerSummonBinding}
          onApply={app.applyControllerChord}
          onClose={() => set({ chordRecorderOpen: false })}
        />
      ) : null}
      {Tutorial && state.tutorialOpen ? (
        <Tutorial
          onFinish={app.finishTutorial}
          onClose={state.settings.tutorialSeen ? () => set({ tutorialOpen: false }) : undefined}
        />
      ) : null}
    </>
  );
}

/**
 * Everything the page draws, chosen by the window mode and visibility the App mirrors from the
 * native side. The frame keeps no state: every value is the App's and every control calls it.
 */
export function ApplicationFrame({ app, components = frameComponents }: FrameProps) {
  const { state } = app;
  const { windowMode, windowVisible, settingsLoaded, settings } = state;
  const dismiss = app.dismissToast;
  const parked = !windowVisible && windowMode === 'compact';
  const warmup = usePaintWarmup(parked, state.parkedByShell);

  if (parked) {
    // The App stays mounted behind this box, so its controller hook still hears the summon chord.
    return (
      <div className="background-controller-host" aria-hidden="true">
        {warmup ? <PaintWarmup /> : null}
      </div>
    );
  }

  // Nothing is drawn while the window takes the new mode's size, so no frame of the old mode is
  // shown placed in it (the root must not be empty: that wears the loading ground).
  if (state.modeSwitching) return <div className="mode-switch-blank" aria-hidden="true" />;

  if (windowMode === 'compact' || windowMode === 'orbit') {
    return (
      <div {...rootProps('orbital-root', app)}>
        <RadialLauncherSlot app={app} c={components} />
        <OnScreenKeyboardSlot app={app} c={components} />
        <QuickActionsSlot app={app} c={components} />
        <ToastStack toasts={state.toasts} dismiss={dismiss} />
        {settingsLoaded ? null : <LoadingGate compact />}
      </div>
    );
  }

  return (
    <div {...rootProps('app-shell', app)}>
      <ParticleField density={effectiveParticleDensity(settings, state.fortniteRunning)} reduced={settings.reducedMotion} />
      <div className="energy-grid" aria-hidden="true" />
      <TitleBar
        location={locationText(state.view, state.settingsTab)}
        fortniteProfile={fortniteProfileActive(settings, state.fortniteRunning)}
        onBack={app.goBack}
        onMinimize={() => minimizeTessal(invokeCommand)}
        onHide={() => hideToTray(invokeCommand, (visible) => app.setState({ windowVisible: visible }))}
        onClose={app.cancelTessal}
      />
      <div className="app-layout">
        <Sidebar view={state.view} hotkey={settings.hotkey} onShowView={app.showView} />
        <MainArea app={app} c={components} />
      </div>
      <PanelDialogs app={app} c={components} />
      <ToastStack toasts={state.toasts} dismiss={dismiss} />
      {settingsLoaded ? null : <LoadingGate compact={false} />}
    </div>
  );
}
