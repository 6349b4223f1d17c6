import { invokeCommand } from '../bridge/commands';
import type { UpdateProgress } from '../types';
import type { AppContext } from './context';
import type { Core } from './core';
import { nextFrames } from './frames';
import type { ScreenActions } from './screenActions';
import type { Tessal } from './tessal';

/** The native events the page subscribes to, in the order they are subscribed. */
export const subscribedEvents = [
  'tessal-open',
  'tessal-hidden',
  'window-mode',
  'dock-compact',
  'navigate',
  'tray-check-update',
  'zorvane-notification',
  'hotkey-released',
  'update-progress',
] as const;

export type SubscribedEvent = (typeof subscribedEvents)[number];

/**
 * The App's reaction to each native event. The native side has already applied the mode these
 * events report, so none of them asks for a mode change in return.
 */
export function createEventReactions(
  { store, refs }: AppContext,
  core: Core,
  tessal: Tessal,
  screen: ScreenActions,
): Record<SubscribedEvent, (payload: unknown) => void> {
  return {
    'tessal-open': () => {
      const mode = store.get().windowMode;
      if (mode === 'tessal' || mode === 'panel') {
        store.patch({ windowVisible: true });
        return;
      }
      refs.historyStack = [];
      store.patch({
        keyboardTarget: null,
        armedMinimize: { armed: false, window: null },
        windowVisible: true,
        windowMode: 'orbit',
        launcherSearch: '',
        launcherCategory: 'windows',
      });
      void tessal
        .scanWindows()
        .then(() => nextFrames(2))
        .then(() => invokeCommand('report_tessal_ready'))
        .catch(() => {});
    },
    'tessal-hidden': () => {
      store.patch({ keyboardTarget: null, windowMode: 'compact', windowVisible: false, parkedByShell: true });
    },
    'window-mode': (payload) => {
      const mode = payload as 'compact' | 'orbit' | 'tessal' | 'panel';
      if (mode !== 'compact') store.patch({ armedMinimize: { armed: false, window: null } });
      store.patch({ windowMode: mode, windowVisible: true });
    },
    'dock-compact': () => {
      store.patch({ windowMode: 'compact', windowVisible: true });
    },
    navigate: (payload) => {
      if (payload !== 'settings') return;
      refs.historyStack = [];
      store.patch({ view: 'settings', settingsTab: 'general', windowMode: 'panel', windowVisible: true });
    },
    'tray-check-update': () => {
      void screen.checkForUpdate(false);
    },
    'zorvane-notification': (payload) => {
      core.showToast('warning', 'Zorvane', String(payload));
    },
    'hotkey-released': () => {
      void tessal.switchToSelectedWindow();
    },
    'update-progress': (payload) => {
      if ((payload as UpdateProgress | null)?.event !== 'installing') return;
      core.showToast(
        'info',
        'Installing update',
        'The Tessal will restart automatically when Windows finishes applying the update.',
      );
    },
  };
}
