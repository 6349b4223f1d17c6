// A scripted gamepad for the browser tests: `navigator.getGamepads` answers one pad in the standard
// layout (17 buttons, 4 axes) whose state the test sets, and its vibration actuator records every
// effect it is asked to play. Install it with `installFakeGamepad(page)` before the page loads
// (`openWithShell(…, { gamepad: true })` does).

function fakeGamepadScript() {
  const state = {
    connected: false,
    id: 'Xbox Wireless Controller (STANDARD GAMEPAD)',
    index: 0,
    buttons: new Array(17).fill(0),
    axes: [0, 0, 0, 0],
    timestamp: 0,
    hasActuator: true,
  };
  const effects = [];
  let snapshot = null;
  const build = () => {
    if (!state.connected) return null;
    const pad = {
      id: state.id,
      index: state.index,
      connected: true,
      mapping: 'standard',
      timestamp: state.timestamp,
      axes: Object.freeze([...state.axes]),
      buttons: Object.freeze(
        state.buttons.map((value) => Object.freeze({ pressed: value > 0.5, touched: value > 0, value })),
      ),
    };
    if (state.hasActuator) {
      pad.vibrationActuator = {
        type: 'dual-rumble',
        playEffect(type, params) {
          effects.push({ type, params: { ...params }, at: performance.now() });
          return Promise.resolve('complete');
        },
        reset() {
          return Promise.resolve('complete');
        },
      };
    }
    return Object.freeze(pad);
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value() {
      const pads = [null, null, null, null];
      if (state.connected) pads[state.index] = snapshot ?? (snapshot = build());
      return pads;
    },
  });
  window.__fakeGamepad = {
    effects,
    polls: 0,
    /** Replaces the pad's state; `buttons` may be a list of pressed indexes or of values. */
    set(next) {
      const wasConnected = state.connected;
      if ('buttonCount' in next) state.buttons = new Array(next.buttonCount).fill(0);
      if ('buttons' in next) {
        state.buttons = state.buttons.map(() => 0);
        for (const index of next.buttons) if (index < state.buttons.length) state.buttons[index] = 1;
      }
      for (const [index, value] of Object.entries(next.values ?? {})) {
        if (Number(index) < state.buttons.length) state.buttons[Number(index)] = value;
      }
      for (const key of ['connected', 'id', 'index', 'axes', 'hasActuator']) {
        if (key in next) state[key] = next[key];
      }
      state.timestamp += 1;
      snapshot = null;
      if (state.connected !== wasConnected) {
        const event = new Event(state.connected ? 'gamepadconnected' : 'gamepaddisconnected');
        event.gamepad = build() ?? { id: state.id, index: state.index, connected: false };
        window.dispatchEvent(event);
      }
    },
  };
  // Count reads so tests can tell whether a poll is running.
  //
  // A tap's press is answered to exactly one read, so a slow page neither misses it nor sees it
  // held long enough to repeat, and the pad is at rest from the next read on. A later tap's press
  // waits for a read of that rest, so two taps of one button stay two. A tap or a wait finishes on
  // a task of its own after its read, once the work that read started has run.
  let pressed = null;
  let resting = false;
  let queued = null;
  const waits = [];
  const finish = (handle) => setTimeout(() => (handle.finished = true));
  const press = (next) => {
    pressed = next.handle;
    window.__fakeGamepad.set({ connected: true, buttons: next.buttons });
  };
  const read = Navigator.prototype.getGamepads;
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value() {
      window.__fakeGamepad.polls += 1;
      const pads = read.call(this);
      if (pressed) {
        finish(pressed);
        pressed = null;
        window.__fakeGamepad.set({ buttons: [], axes: [0, 0, 0, 0] });
        resting = true;
      } else if (resting) {
        resting = false;
        if (queued) press(queued);
        queued = null;
      }
      for (const wait of waits.splice(0)) {
        if (--wait.left > 0) waits.push(wait);
        else finish(wait);
      }
      return pads;
    },
  });
  const set = window.__fakeGamepad.set;
  Object.assign(window.__fakeGamepad, {
    /** A state set directly ends a tap's rest. */
    set(next) {
      resting = false;
      set(next);
    },
    /** Taps `buttons` on the connected pad; the handle's `finished` turns true once the press was read. */
    tap(buttons) {
      const handle = { finished: false };
      if (resting) queued = { buttons, handle };
      else press({ buttons, handle });
      return handle;
    },
    /** A handle whose `finished` turns true after `count` more reads. */
    reads(count) {
      const handle = { left: count, finished: false };
      waits.push(handle);
      return handle;
    },
  });
}

/** Installs the fake pad; call before the page's first navigation. */
export const installFakeGamepad = (page) => page.addInitScript(fakeGamepadScript);

/**
 * Sets the pad: `{connected, id, index, axes, hasActuator}` as they are, `buttonCount` to give the
 * pad fewer (or more) buttons, `buttons` as the list of pressed button indexes (every other one
 * released), `values` as {index: value} for analogue buttons (standard layout: 0 A, 1 B, 2 X, 3 Y, 4 LB, 5 RB, 6 LT, 7 RT,
 * 8 View, 9 Menu, 10 LS, 11 RS, 12 up, 13 down, 14 left, 15 right, 16 Guide).
 */
export const setPad = (page, next) => page.evaluate((value) => window.__fakeGamepad.set(value), next);

/** Presses the buttons, leaving the pad connected. */
export const pressPad = (page, buttons) => setPad(page, { connected: true, buttons });

/** Releases every button and centres the sticks. */
export const neutralPad = (page) => setPad(page, { connected: true, buttons: [], axes: [0, 0, 0, 0] });

/** The vibration effects played so far: [{type, params, at}]. */
export const padEffects = (page) => page.evaluate(() => window.__fakeGamepad.effects.map((e) => ({ ...e })));

// Starts `start(arg)` in the page, which answers a handle, and waits for its `finished`.
async function untilRead(page, start, arg, failure) {
  const handle = await page.evaluateHandle(start, arg);
  await page.waitForFunction((started) => started.finished, handle).catch((error) => {
    throw new Error(`${failure}: ${error.message}`);
  });
  await handle.dispose();
}

/**
 * Presses the buttons (once the page has read the last tap's release) until the page has read them
 * once; fails when nothing reads the pad.
 */
export const tapPad = (page, buttons) =>
  untilRead(page, (pressed) => window.__fakeGamepad.tap(pressed), buttons, `the page did not read the pad for a tap of ${buttons.join('+')}`);

/** Waits until the page has read the pad `count` more times. */
export const padReads = (page, count = 1) =>
  untilRead(page, (n) => window.__fakeGamepad.reads(n), count, `the page did not read the pad ${count} times`);

/** How many times the page has read the pads. */
export const padPolls = (page) => page.evaluate(() => window.__fakeGamepad.polls);
