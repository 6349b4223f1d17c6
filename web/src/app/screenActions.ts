import {
  invokeCommand,
  launchApps,
  pickDiagnosticsExportPath,
  pickSettingsExportPath,
  pickSettingsImportPath,
} from '../bridge/commands';
import { controllerChordLabel } from '../input/controllerChords';
import type { AppSettings, Workspace } from '../settings/defaults';
import { overlaySettings, withClearedShortcut, withDedicatedShortcut, withPrimaryShortcut } from '../settings/overlay';
import type { ControllerStatus, DiagnosticsReport, ShortcutResult, UpdateInfo, UpdaterStatus, WindowEntry } from '../types';
import { frontendVersion } from '../version';
import type { AppContext } from './context';
import type { Core } from './core';
import { errorText } from './errors';
import type { Navigation } from './navigation';
import { randomUuid } from './uuid';

export function createScreenActions({ store, refs }: AppContext, core: Core, navigation: Navigation) {
  const { showToast } = core;
  const updateSettings = (change: (settings: AppSettings) => AppSettings) => {
    store.patch((state) => ({ settings: change(state.settings) }));
    // Saves stay held back after a failed load, so no change may look kept that the next start loses.
    const loadError = refs.settingsLoadError;
    if (loadError !== null && !store.get().settingsSaveAllowed) showToast('warning', 'Settings not saved', loadError);
  };

  const finishTutorial = () => {
    store.patch({ tutorialOpen: false });
    updateSettings((settings) => ({ ...settings, tutorialSeen: true }));
    // The first cue of a run starts the audio output, which can hold the page for seconds: it
    // sounds before the switch, while the tutorial is still drawn at its own size.
    core.sound('open');
    void navigation.changeWindowMode('orbit');
  };

  /** Failures reach the binder, which shows them in place and stays open. */
  const applyShortcutBinding = async (shortcut: string) => {
    const target = store.get().bindingTarget;
    if (!target) return;
    if (target.kind === 'main') {
      const result = await invokeCommand<ShortcutResult>('apply_hotkey', { shortcut });
      updateSettings((settings) => withPrimaryShortcut(settings, result));
      showToast('success', 'Shortcut active', result.message);
      return;
    }
    const result = await invokeCommand<ShortcutResult>('apply_secondary_hotkey', {
      targetKind: target.kind,
      target: target.target,
      shortcut,
    });
    updateSettings((settings) => withDedicatedShortcut(settings, target.kind, target.target, result));
    showToast('success', 'Dedicated shortcut active', result.message);
  };

  /** A failed reset rejects with the native text, which the binder shows in its error line. */
  const resetMainShortcut = async () => {
    const result = await invokeCommand<ShortcutResult>('reset_hotkey');
    updateSettings((settings) => withPrimaryShortcut(settings, result));
    showToast('success', 'Default restored', result.message);
    store.patch({ bindingTarget: null });
  };

  const setShortcutEnabled = async (enabled: boolean) => {
    try {
      const reply = await invokeCommand<AppSettings>('set_hotkey_enabled', { enabled });
      updateSettings((settings) => ({ ...settings, hotkeyEnabled: reply.hotkeyEnabled }));
      if (reply.hotkeyEnabled) showToast('success', 'Shortcut enabled', `${store.get().settings.hotkey} is active.`);
      else showToast('success', 'Shortcut disabled', 'Use the tray menu to re-enable or reset it.');
    } catch (error) {
      showToast('error', 'Shortcut conflict', errorText(error));
    }
  };

  const setLaunchAtStartup = async (enabled: boolean) => {
    try {
      await invokeCommand('set_launch_at_startup', { enabled });
    } catch (error) {
      showToast('error', 'Startup setting failed', errorText(error));
      return;
    }
    updateSettings((settings) => ({ ...settings, launchAtStartup: enabled }));
    showToast(
      'success',
      'Startup setting saved',
      enabled ? 'The compact Zorvane orb will start with Windows.' : 'Windows startup launch is disabled.',
    );
  };

  const exportSettings = async () => {
    const path = await pickSettingsExportPath();
    if (!path) return;
    try {
      await invokeCommand('export_settings', { path });
      showToast('success', 'Settings exported', 'A validated local JSON backup was created.');
    } catch (error) {
      showToast('error', 'Export failed', errorText(error));
    }
  };

  const exportDiagnostics = async () => {
    const path = await pickDiagnosticsExportPath();
    if (!path) return;
    try {
      await invokeCommand('export_visibility_diagnostics', { path });
      showToast(
        'success',
        'Diagnostics exported',
        'The private report contains input/visibility state only—no window titles, personal paths, or tokens.',
      );
    } catch (error) {
      showToast('error', 'Diagnostics export failed', errorText(error));
    }
  };

  const testControllerShortcut = async () => {
    try {
      await invokeCommand('test_controller_shortcut');
      const status = await invokeCommand<ControllerStatus>('controller_diagnostics');
      store.patch({ controllerDiagnostics: status });
      showToast(
        'info',
        'Controller test armed',
        'Press the saved chord once. The test will detect it without opening or closing Zorvane.',
      );
    } catch (error) {
      showToast('error', 'Controller test unavailable', errorText(error));
    }
  };

  const importSettings = async () => {
    const path = await pickSettingsImportPath();
    if (!path) return;
    try {
      const record = await invokeCommand('import_settings', { path });
      store.patch({ settings: overlaySettings(record) });
      showToast('success', 'Settings imported', 'The file passed schema and safety validation.');
    } catch (error) {
      showToast('error', 'Import rejected', errorText(error));
    }
  };

  const checkForUpdate = async (silent = false) => {
    store.patch({ updateChecking: true });
    try {
      const update = await invokeCommand<UpdateInfo | null>('check_for_update');
      store.patch({ availableUpdate: update ?? null });
      const channel = store.get().settings.updateChannel;
      if (update) {
        showToast('success', 'Update available', `Version ${update.version} is ready on the ${channel} channel.`);
      } else if (!silent) {
        showToast('info', 'You are current', `Zorvane v${frontendVersion} is current on the ${channel} channel.`);
      }
    } catch (error) {
      if (!silent) showToast('warning', 'Updater unavailable', `${errorText(error)} Check your connection, then try again.`);
    } finally {
      store.patch({ updateChecking: false });
    }
  };

  const setUpdateChannel = async (channel: string) => {
    try {
      const reply = await invokeCommand<AppSettings>('set_update_channel', { channel });
      updateSettings((settings) => ({ ...settings, updateChannel: reply.updateChannel }));
      store.patch({ availableUpdate: null });
      const status = await invokeCommand<UpdaterStatus>('get_updater_status');
      store.patch({ updaterStatus: status });
      showToast(
        'success',
        'Update channel saved',
        channel === 'test' ? 'Updater test is active. Check now will look for prereleases.' : 'Stable releases are active.',
      );
    } catch (error) {
      showToast('error', 'Channel not saved', errorText(error));
    }
  };

  const installUpdate = async () => {
    try {
      await invokeCommand('install_update');
    } catch (error) {
      showToast('error', 'Update install failed', errorText(error));
    }
  };

  const loadDiagnostics = async () => {
    try {
      const report = await invokeCommand<DiagnosticsReport>('diagnostics');
      store.patch({ diagnosticsReport: report });
    } catch (error) {
      showToast('error', 'Diagnostics failed', errorText(error));
    }
  };

  const createWorkspace = (name: string, windows: WindowEntry[]) => {
    const workspace: Workspace = {
      id: randomUuid(),
      name,
      apps: windows.map((window) => ({ executable: window.processPath, arguments: [] })),
      shortcut: null,
    };
    updateSettings((settings) => ({ ...settings, workspaces: [...settings.workspaces, workspace] }));
    showToast('success', 'Workspace created', `${name} saved ${workspace.apps.length} applications.`);
  };

  /** The launch command's own failure (not a list of messages) is reported too, not swallowed. */
  const launchWorkspace = async (workspace: Workspace) => {
    let failures: string[];
    try {
      failures = await launchApps(workspace.apps);
    } catch (error) {
      showToast('error', 'Workspace launch failed', errorText(error));
      return;
    }
    if (failures.length > 0) showToast('warning', 'Workspace partially launched', failures.join(' '));
    else showToast('success', 'Workspace launched', `${workspace.name} applications are starting.`);
  };

  const clearShortcutBinding = async (targetKind: 'favorite' | 'workspace', target: string) => {
    try {
      const reply = await invokeCommand<Partial<AppSettings>>('clear_secondary_hotkey', { targetKind, target });
      updateSettings((settings) => withClearedShortcut(settings, reply));
    } catch (error) {
      showToast('error', 'Shortcut could not be cleared', errorText(error));
    }
  };

  /** Removes the workspace at once; clearing its shortcut answers with a record that may still list it. */
  const deleteWorkspace = async (id: string) => {
    const without = (settings: AppSettings) => ({
      ...settings,
      workspaces: settings.workspaces.filter((workspace) => workspace.id !== id),
    });
    updateSettings(without);
    await clearShortcutBinding('workspace', id);
    updateSettings(without);
  };

  /** The chord recorder's apply; failures reach the recorder, which shows them. */
  const applyControllerChord = async (binding: string) => {
    const record = await invokeCommand<AppSettings>('set_controller_summon_binding', { binding });
    if (record.controllerSummonBinding !== binding) {
      throw new Error('Windows saved a different controller chord than the one selected.');
    }
    store.patch({ settings: record });
    const status = await invokeCommand<ControllerStatus>('controller_diagnostics');
    store.patch({ controllerDiagnostics: status });
    showToast('success', 'Controller shortcut active', `${controllerChordLabel(binding)} is saved and active now.`);
  };

  return {
    updateSettings,
    finishTutorial,
    applyShortcutBinding,
    resetMainShortcut,
    setShortcutEnabled,
    setLaunchAtStartup,
    exportSettings,
    exportDiagnostics,
    testControllerShortcut,
    importSettings,
    checkForUpdate,
    setUpdateChannel,
    installUpdate,
    loadDiagnostics,
    createWorkspace,
    launchWorkspace,
    clearShortcutBinding,
    deleteWorkspace,
    applyControllerChord,
  };
}

export type ScreenActions = ReturnType<typeof createScreenActions>;
