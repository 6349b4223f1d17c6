// The desktop trigger's hide, lock, move and position reset, shared by the launcher and Settings.
import { invokeCommand } from '../bridge/commands';
import type { AppSettings } from '../settings/defaults';
import type { AppContext } from './context';
import type { Core } from './core';
import { errorText } from './errors';

export function createTriggerActions({ store }: AppContext, core: Core) {
  const { showToast } = core;
  const copy = (change: Partial<AppSettings>) => store.patch((state) => ({ settings: { ...state.settings, ...change } }));

  /** With `hideNow` the whole Tessal goes to the tray once the setting has been stored. */
  const setTriggerHidden = async (hidden: boolean, hideNow = false): Promise<boolean> => {
    try {
      const reply = await invokeCommand<AppSettings>('set_trigger_hidden', { hidden });
      copy({ triggerHidden: reply.triggerHidden });
      if (hidden && hideNow) {
        store.patch({ windowVisible: false, windowMode: 'compact', launcherCategory: 'home' });
        await invokeCommand('hide_to_tray');
      }
    } catch (error) {
      showToast('error', 'Trigger could not hide', errorText(error));
      return false;
    }
    if (hidden) {
      showToast('success', 'Desktop trigger hidden', `Use ${store.get().settings.hotkey} or the tray icon to open Zorvane.`);
    } else {
      showToast('success', 'Desktop trigger enabled', 'The movable Zorvane logo will appear whenever the launcher collapses.');
    }
    return true;
  };

  const setTriggerLocked = async (locked: boolean): Promise<boolean> => {
    try {
      const reply = await invokeCommand<AppSettings>('set_trigger_locked', { locked });
      copy({ triggerLocked: reply.triggerLocked });
    } catch (error) {
      showToast('error', 'Trigger lock failed', errorText(error));
      return false;
    }
    if (locked) showToast('success', 'Trigger locked', 'The compact Zorvane logo will stay in place.');
    else showToast('success', 'Trigger unlocked', 'Drag the bright top grip to place the compact Zorvane logo.');
    return true;
  };

  /** Collapses to an unlocked, shown trigger, ready to be dragged; the history stays. */
  const moveTrigger = async () => {
    if (store.get().settings.triggerHidden && !(await setTriggerHidden(false))) return;
    if (!(await setTriggerLocked(false))) return;
    store.patch({ windowMode: 'compact', windowVisible: true, launcherCategory: 'home' });
    try {
      await invokeCommand('collapse_dock');
    } catch (error) {
      showToast('error', 'Dock could not collapse', errorText(error));
    }
  };

  const resetTriggerPosition = async () => {
    try {
      const reply = await invokeCommand<AppSettings>('reset_trigger_position');
      copy({ triggerX: reply.triggerX, triggerY: reply.triggerY });
    } catch (error) {
      showToast('error', 'Position reset failed', errorText(error));
      return;
    }
    showToast('success', 'Trigger position reset', 'The Zorvane logo will return to the selected dock edge.');
  };

  return { setTriggerHidden, setTriggerLocked, moveTrigger, resetTriggerPosition };
}
