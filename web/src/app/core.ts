import { invokeCommand, isDesktopShell } from '../bridge/commands';
import { playSound, type SoundName } from '../sound/sound';
import { now, type AppContext } from './context';
import type { ToastTone } from './types';

export const toastLifetimeMs = 5200;
const traceThrottleMs = 120;

export function createCore({ store, refs }: AppContext) {
  const dismissToast = (id: number) => {
    store.patch((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) }));
  };

  const showToast = (tone: ToastTone, title: string, message: string) => {
    const id = ++refs.toastCounter;
    store.patch((state) => ({ toasts: [...state.toasts.slice(-3), { id, tone, title, message }] }));
    const timer = window.setTimeout(() => {
      refs.toastTimers.delete(timer);
      dismissToast(id);
    }, toastLifetimeMs);
    refs.toastTimers.add(timer);
  };

  /** Reports an input that changes no visibility to the native trace, once per reason in 120 ms. */
  const traceInput = (inputSource: string, reason: string) => {
    if (!isDesktopShell()) return;
    const at = now();
    const last = refs.traceTimes.get(reason);
    if (last !== undefined && at - last < traceThrottleMs) return;
    refs.traceTimes.set(reason, at);
    invokeCommand('trace_non_visibility_input', { inputSource, reason }).catch(() => {});
  };

  const sound = (name: SoundName) => {
    const { soundEnabled, soundVolume, theme } = store.get().settings;
    playSound(name, soundEnabled, soundVolume, theme);
  };

  return { showToast, dismissToast, traceInput, sound };
}

export type Core = ReturnType<typeof createCore>;
