// One reading of the gamepad, as a pure function: the pad's buttons and sticks become at most one
// navigation action, and the summon chord is latched so one press summons once.
import { findControllerChord } from './controllerChords';

export type ControllerAction =
  | 'previous'
  | 'next'
  | 'up'
  | 'down'
  | 'confirm'
  | 'cancel'
  | 'actions'
  | 'details'
  | 'previousGroup'
  | 'nextGroup'
  | 'menu'
  | 'summon';

/** What a poll reads of a pad; the browser's Gamepad fits it. */
export interface PadLike {
  id: string;
  buttons: readonly { pressed: boolean; value: number }[];
  axes: readonly number[];
  vibrationActuator?: { playEffect?: (type: 'dual-rumble', params: RumbleParams) => Promise<unknown> } | null;
}

export interface RumbleParams {
  duration: number;
  strongMagnitude: number;
  weakMagnitude: number;
}

export const rumble: RumbleParams = { duration: 28, strongMagnitude: 0.08, weakMagnitude: 0.18 };
export const webPadName = 'Controller reported by WebView';
const triggerThreshold = 0.55;
const restValue = 0.2;

export interface PollState {
  padSeen: boolean;
  neutralSeen: boolean;
  lastAction: ControllerAction | null;
  lastFireAt: number;
  /** Survives restarts: cleared only by releasing the chord or losing the pad. */
  summonLatched: boolean;
}

export interface PollOptions {
  deadzone: number;
  repeatMs: number;
  chord: string;
  active: boolean;
  cancelWhenInactive: boolean;
  haptics: boolean;
  /** While the shortcut binder is open only B acts (and no summon), so a pad user can leave it. */
  cancelOnly: boolean;
}

export type PollOutput =
  | { kind: 'connected'; name: string }
  | { kind: 'disconnected' }
  | { kind: 'action'; action: ControllerAction; rumble: boolean };

export interface PollResult {
  state: PollState;
  outputs: PollOutput[];
}

/** A fresh poll's state; a poll that starts active ignores the pad until it has been at rest. */
export function startPollState(active: boolean, summonLatched: boolean): PollState {
  return { padSeen: false, neutralSeen: !active, lastAction: null, lastFireAt: 0, summonLatched };
}

const pressed = (pad: PadLike, index: number) => pad.buttons[index]?.pressed === true;
const value = (pad: PadLike, index: number) => pad.buttons[index]?.value ?? 0;
const axis = (pad: PadLike, index: number) => pad.axes[index] ?? 0;

export function isChordPressed(pad: PadLike, chordValue: string): boolean {
  return pressed(pad, 9) && pressed(pad, findControllerChord(chordValue).buttonIndex);
}

export function isChordReleased(pad: PadLike, chordValue: string): boolean {
  return !pressed(pad, 9) && !pressed(pad, findControllerChord(chordValue).buttonIndex);
}

/** The first non-empty entry of the browser's pad list. */
export function firstPad(pads: ArrayLike<PadLike | null | undefined> | null | undefined): PadLike | null {
  if (!pads) return null;
  for (let index = 0; index < pads.length; index += 1) {
    const pad = pads[index];
    if (pad) return pad;
  }
  return null;
}

function activeAction(pad: PadLike, dz: number): ControllerAction | null {
  if (value(pad, 6) > triggerThreshold) return 'previousGroup';
  if (value(pad, 7) > triggerThreshold) return 'nextGroup';
  if (pressed(pad, 4)) return 'previous';
  if (pressed(pad, 5)) return 'next';
  if (pressed(pad, 14) || axis(pad, 0) < -dz) return 'previous';
  if (pressed(pad, 15) || axis(pad, 0) > dz) return 'next';
  if (pressed(pad, 12) || axis(pad, 1) < -dz) return 'up';
  if (pressed(pad, 13) || axis(pad, 1) > dz) return 'down';
  const buttons: [number, ControllerAction][] = [
    [0, 'confirm'],
    [1, 'cancel'],
    [2, 'actions'],
    [3, 'details'],
    [9, 'menu'],
    [8, 'nextGroup'],
  ];
  return buttons.find(([index]) => pressed(pad, index))?.[1] ?? null;
}

const repeating = new Set<ControllerAction>(['previous', 'next', 'up', 'down']);

export function pollPad(previous: PollState, pad: PadLike | null, now: number, options: PollOptions): PollResult {
  const state = { ...previous };
  const outputs: PollOutput[] = [];
  if (!pad) {
    if (state.padSeen) {
      state.padSeen = false;
      state.summonLatched = false;
      outputs.push({ kind: 'disconnected' });
    }
    return { state, outputs };
  }
  if (!state.padSeen) {
    state.padSeen = true;
    outputs.push({ kind: 'connected', name: pad.id === '' ? webPadName : pad.id });
  }

  const chordDown = isChordPressed(pad, options.chord);
  const atRest =
    pad.buttons.every((button) => !button.pressed && button.value < restValue) &&
    pad.axes.every((position) => Math.abs(position) < options.deadzone);

  const fireSummon = chordDown && !state.summonLatched && !options.cancelOnly;
  if (chordDown) state.summonLatched = true;
  else if (state.summonLatched && isChordReleased(pad, options.chord)) state.summonLatched = false;
  if (chordDown) {
    state.neutralSeen = false;
    state.lastAction = null;
  }
  if (options.active && !state.neutralSeen && atRest) {
    state.neutralSeen = true;
    state.lastAction = null;
  }

  let action: ControllerAction | null = null;
  if (fireSummon) action = 'summon';
  else if (options.active && !state.neutralSeen) action = null;
  else if (options.cancelOnly) action = pressed(pad, 1) ? 'cancel' : null;
  else if (options.active) action = activeAction(pad, options.deadzone);
  else action = options.cancelWhenInactive && pressed(pad, 1) ? 'cancel' : null;

  if (action === null) {
    state.lastAction = null;
    return { state, outputs };
  }
  if (action !== state.lastAction || (repeating.has(action) && now - state.lastFireAt > options.repeatMs)) {
    const canRumble = typeof pad.vibrationActuator?.playEffect === 'function';
    outputs.push({ kind: 'action', action, rumble: options.haptics && canRumble });
    state.lastAction = action;
    state.lastFireAt = now;
  }
  return { state, outputs };
}
