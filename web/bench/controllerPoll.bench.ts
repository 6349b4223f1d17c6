// Prints how long one controller poll takes (the pure reading of a pad into an action):
//   npx vitest bench --run bench/controllerPoll.bench.ts
import { bench } from 'vitest';
import { pollPad, startPollState, type PadLike, type PollOptions } from '../src/input/controllerPoll';

const pad = (pressed: number[], axes = [0, 0, 0, 0]): PadLike => ({
  id: 'Bench pad',
  buttons: Array.from({ length: 17 }, (_, index) => ({ pressed: pressed.includes(index), value: pressed.includes(index) ? 1 : 0 })),
  axes,
});
const options: PollOptions = { deadzone: 0.55, repeatMs: 260, chord: 'menu+dpad-up', active: true, cancelWhenInactive: false, haptics: true, cancelOnly: false };
const atRest = pad([]);
const held = pad([15], [0.9, 0, 0, 0]);
let state = pollPad(startPollState(true, false), atRest, 0, options).state;
let now = 0;

bench('one poll, a pad at rest', () => {
  now += 16;
  state = pollPad(state, atRest, now, options).state;
});

bench('one poll, a held direction', () => {
  now += 16;
  state = pollPad(state, held, now, options).state;
});
