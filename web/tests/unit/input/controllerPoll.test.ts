import { describe, expect, it } from 'vitest';
import {
  pollPad,
  startPollState,
  type PadLike,
  type PollOptions,
  type PollOutput,
  type PollState,
} from '../../../src/input/controllerPoll';

interface PadSpec {
  pressed?: number[];
  values?: Record<number, number>;
  axes?: number[];
  id?: string;
  buttonCount?: number;
  rumble?: boolean;
}

function pad({ pressed = [], values = {}, axes = [0, 0, 0, 0], id = 'Pad', buttonCount = 17, rumble = true }: PadSpec = {}): PadLike {
  const buttons = Array.from({ length: buttonCount }, (_, index) => {
    const value = values[index] ?? (pressed.includes(index) ? 1 : 0);
    return { pressed: pressed.includes(index) || value > 0.5, value };
  });
  return { id, buttons, axes, vibrationActuator: rumble ? { playEffect: () => Promise.resolve('complete') } : undefined };
}

const options: PollOptions = {
  deadzone: 0.55,
  repeatMs: 260,
  chord: 'menu+dpad-up',
  active: true,
  cancelWhenInactive: false,
  haptics: true,
  cancelOnly: false,
};

/** Runs a script of (time, pad) readings through one poll chain and lists what fired. */
function run(script: [number, PadLike | null][], overrides: Partial<PollOptions> = {}, start?: PollState) {
  const opts = { ...options, ...overrides };
  let state = start ?? startPollState(opts.active, false);
  const fired: string[] = [];
  const firedAt: number[] = [];
  const outputs: PollOutput[] = [];
  for (const [now, reading] of script) {
    const result = pollPad(state, reading, now, opts);
    state = result.state;
    outputs.push(...result.outputs);
    for (const output of result.outputs) {
      fired.push(output.kind === 'action' ? output.action : output.kind);
      if (output.kind === 'action') firedAt.push(now);
    }
  }
  return { fired, firedAt, outputs, state };
}

const rest = pad();
/** A poll that has seen the pad at rest, so the next reading acts. */
const ready = (overrides: Partial<PollOptions> = {}) => run([[0, rest]], overrides).state;

describe('one poll', () => {
  it.each<[string, PadSpec, string | null]>([
    ['left trigger at 0.5 does nothing', { values: { 6: 0.5 } }, null],
    ['left trigger at 0.6 steps back a group', { values: { 6: 0.6 } }, 'previousGroup'],
    ['right trigger at 0.6 steps on a group', { values: { 7: 0.6 } }, 'nextGroup'],
    ['a trigger wins over a bumper held with it', { values: { 7: 0.9 }, pressed: [4] }, 'nextGroup'],
    ['left bumper', { pressed: [4] }, 'previous'],
    ['right bumper', { pressed: [5] }, 'next'],
    ['d-pad left', { pressed: [14] }, 'previous'],
    ['stick right beyond the dead zone', { axes: [0.7, 0, 0, 0] }, 'next'],
    ['stick up beyond the dead zone', { axes: [0, -0.7, 0, 0] }, 'up'],
    ['d-pad down', { pressed: [13] }, 'down'],
    ['stick exactly at the dead zone is no direction', { axes: [0.55, 0, 0, 0] }, null],
    ['A', { pressed: [0] }, 'confirm'],
    ['B', { pressed: [1] }, 'cancel'],
    ['X', { pressed: [2] }, 'actions'],
    ['Y', { pressed: [3] }, 'details'],
    ['a direction hides a button lower in the order', { pressed: [0, 15] }, 'next'],
    ['Options alone is the menu', { pressed: [9] }, 'menu'],
    ['View steps on a group', { pressed: [8] }, 'nextGroup'],
    ['the right stick moves nothing', { axes: [0, 0, 0.9, 0.9] }, null],
  ])('%s', (_, spec, expected) => {
    const { fired } = run([[100, pad(spec)]], {}, ready());
    expect(fired).toEqual(expected ? [expected] : []);
  });

  it('reports a pad once with its id, an empty id as the web view pad, and a loss once', () => {
    expect(run([[0, pad({ id: '' })], [16, pad({ id: '' })]]).outputs).toEqual([{ kind: 'connected', name: 'Controller reported by WebView' }]);
    const { fired } = run([[0, pad({ id: 'Xbox' })], [16, null], [32, null], [48, pad({ id: 'Xbox' })]]);
    expect(fired).toEqual(['connected', 'disconnected', 'connected']);
  });

  it('rumbles with each fired action only with haptics on and a pad that can', () => {
    const script: [number, PadLike][] = [[100, pad({ pressed: [0] })], [116, pad({ pressed: [0] })], [132, rest], [148, pad({ pressed: [1] })]];
    const rumbles = (o: Partial<PollOptions>, spec: PadSpec = {}) =>
      run(
        script.map(([t, p]) => [t, { ...p, vibrationActuator: spec.rumble === false ? undefined : p.vibrationActuator }]),
        o,
        ready(o),
      ).outputs.map((output) => (output.kind === 'action' ? output.rumble : 'x'));
    expect(rumbles({ haptics: true })).toEqual([true, true]);
    expect(rumbles({ haptics: false })).toEqual([false, false]);
    expect(rumbles({ haptics: true }, { rumble: false })).toEqual([false, false]);
  });
});

describe('repeats and presses over time', () => {
  it('a held direction fires at once, then on the first poll more than repeatMs later', () => {
    const right = pad({ pressed: [15] });
    const times = [0, 16, 100, 260, 276, 292, 536, 552, 560];
    const { firedAt } = run(
      times.map((t) => [t + 1000, right]),
      {},
      ready(),
    );
    expect(firedAt).toEqual([1000, 1276, 1552]);
    expect(run([[1000, right], [1100, right], [1200, right]], { repeatMs: 90 }, ready()).firedAt).toEqual([1000, 1100, 1200]);
  });

  it('a held button fires once; switching to another action fires at once', () => {
    const { fired } = run([[10, pad({ pressed: [0] })], [600, pad({ pressed: [0] })], [616, pad({ pressed: [0, 2] })], [632, pad({ pressed: [2] })]], {}, ready());
    expect(fired).toEqual(['confirm', 'actions']);
  });

  it('a poll that starts active ignores a held stick until every button and both sticks are at rest', () => {
    const { fired } = run([
      [0, pad({ axes: [0.9, 0, 0, 0] })],
      [16, pad({ axes: [0, 0, 0.6, 0] })],
      [32, pad({ values: { 0: 0.2 } })],
      [48, rest],
      [64, pad({ axes: [0.9, 0, 0, 0] })],
    ]);
    expect(fired).toEqual(['connected', 'next']);
  });

  it('a pad with fewer buttons and axes than the standard layout reads its missing ones as released', () => {
    const small = (pressed: number[]) => ({ ...pad({ pressed, buttonCount: 4 }), axes: [0] });
    const { fired } = run([[0, small([])], [16, small([1])], [32, small([])], [48, small([3])]]);
    expect(fired).toEqual(['connected', 'cancel', 'details']);
  });
});

describe('the summon chord', () => {
  const chord = pad({ pressed: [9, 12] });
  it('summons once per press while hidden, and again only after both buttons were released', () => {
    const { fired } = run(
      [
        [0, chord],
        [16, chord],
        [500, chord],
        [516, pad({ pressed: [9] })],
        [532, chord],
        [548, pad({ pressed: [12] })],
        [564, rest],
        [580, chord],
      ],
      { active: false },
    );
    expect(fired).toEqual(['connected', 'summon', 'summon']);
  });

  it('a lost pad clears the latch; another chord setting reads another button', () => {
    expect(run([[0, chord], [16, null], [32, chord]], { active: false }).fired).toEqual(['connected', 'summon', 'disconnected', 'connected', 'summon']);
    expect(run([[0, chord], [16, pad({ pressed: [9, 3] })]], { active: false, chord: 'menu+triangle' }).fired).toEqual(['connected', 'summon']);
  });

  it('pressing Options before its partner while active fires the menu first, then the summon', () => {
    expect(run([[0, pad({ pressed: [9] })], [16, chord]], {}, ready()).fired).toEqual(['menu', 'summon']);
  });
});

describe('inactive, armed and binder polls', () => {
  it.each<[string, Partial<PollOptions>, number[], string[]]>([
    ['inactive: B does nothing', { active: false }, [1], []],
    ['inactive and armed: B cancels once', { active: false, cancelWhenInactive: true }, [1], ['cancel']],
    ['inactive and armed: A does nothing', { active: false, cancelWhenInactive: true }, [0], []],
    ['binder: B cancels', { cancelOnly: true }, [1], ['cancel']],
    ['binder: A, directions and triggers do nothing', { cancelOnly: true }, [0, 15, 6], []],
    ['binder: the chord does not summon', { cancelOnly: true }, [9, 12], []],
  ])('%s', (_, overrides, pressed, expected) => {
    const { fired } = run([[100, pad({ pressed })], [116, pad({ pressed })]], overrides, ready(overrides));
    expect(fired).toEqual(expected);
  });
});
