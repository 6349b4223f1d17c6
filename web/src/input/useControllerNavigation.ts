// The gamepad hook: a chain of timers around `pollPad`, restarted whenever one of its settings
// changes, that hands each action to the newest handlers.
import { useEffect, useRef } from 'react';
import { pollPad, firstPad, rumble, startPollState, type ControllerAction, type PadLike, type PollOptions } from './controllerPoll';

export const pollIntervalMs = 16;
export const hiddenPollIntervalMs = 120;

export type ControllerHandlers = Record<ControllerAction, () => void> & {
  connected(name: string): void;
  disconnected(): void;
};

export interface ControllerHookOptions extends PollOptions {
  /** False stops reading the pad altogether. */
  enabled: boolean;
  /**
   * The window is parked off screen, where the page still reads as visible: only the summon
   * chord matters there, and the hidden page's slower rate still sees every press of it. With no
   * pad in view the parked poll waits for one to connect instead of reading nothing 8 times a
   * second.
   */
  background?: boolean;
}

function readPads(): ArrayLike<PadLike | null> | null {
  if (typeof navigator === 'undefined' || typeof navigator.getGamepads !== 'function') return null;
  try {
    return navigator.getGamepads() as ArrayLike<PadLike | null>;
  } catch {
    // A page without permission for the pad reads as having none.
    return null;
  }
}

export function useControllerNavigation(options: ControllerHookOptions, handlers: ControllerHandlers): void {
  const handlersRef = useRef(handlers);
  handlersRef.current = handlers;
  // The summon latch outlives restarts so a chord held across one does not summon twice.
  const latched = useRef(false);
  const { enabled, deadzone, repeatMs, chord, active, cancelWhenInactive, haptics, cancelOnly } = options;
  // Read when the next poll is scheduled, so parking and showing keep the poll's state.
  const background = useRef(false);
  const inBackground = options.background === true;
  background.current = inBackground;
  // Starts a parked poll that waits for a pad again; null while it polls.
  const resume = useRef<(() => void) | null>(null);

  useEffect(() => {
    if (!enabled || typeof navigator === 'undefined' || typeof navigator.getGamepads !== 'function') return;
    const pollOptions: PollOptions = { deadzone, repeatMs, chord, active, cancelWhenInactive, haptics, cancelOnly };
    let state = startPollState(active, latched.current);
    let timer: number | null = null;
    let stopped = false;
    const wake = () => {
      if (stopped || resume.current === null) return;
      resume.current = null;
      window.removeEventListener('gamepadconnected', wake);
      document.removeEventListener('visibilitychange', wake);
      tick();
    };
    const tick = () => {
      timer = null;
      let pad: PadLike | null = null;
      try {
        pad = firstPad(readPads());
        const result = pollPad(state, pad, performance.now(), pollOptions);
        state = result.state;
        latched.current = state.summonLatched;
        for (const output of result.outputs) {
          const current = handlersRef.current;
          if (output.kind === 'connected') current.connected(output.name);
          else if (output.kind === 'disconnected') current.disconnected();
          else {
            if (output.rumble) pad?.vibrationActuator?.playEffect?.('dual-rumble', rumble)?.catch(() => {});
            current[output.action]();
          }
        }
      } finally {
        // A handler may have restarted the hook, which ends this chain; a failing one does not.
        if (!stopped) {
          const slow = document.hidden || background.current;
          if (slow && pad === null) {
            resume.current = wake;
            window.addEventListener('gamepadconnected', wake);
            document.addEventListener('visibilitychange', wake);
          } else {
            timer = window.setTimeout(tick, slow ? hiddenPollIntervalMs : pollIntervalMs);
          }
        }
      }
    };
    timer = window.setTimeout(tick, pollIntervalMs);
    return () => {
      stopped = true;
      resume.current = null;
      if (timer !== null) window.clearTimeout(timer);
      window.removeEventListener('gamepadconnected', wake);
      document.removeEventListener('visibilitychange', wake);
    };
  }, [enabled, deadzone, repeatMs, chord, active, cancelWhenInactive, haptics, cancelOnly]);

  // A shown window polls at the full rate again, pad or none.
  useEffect(() => {
    if (!inBackground) resume.current?.();
  }, [inBackground]);
}
