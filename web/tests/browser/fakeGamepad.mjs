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
  const read = Navigator.prototype.getGamepads;
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value() {
      window.__fakeGamepad.polls += 1;
      return read.call(this);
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

/** How many times the page has read the pads. */
export const padPolls = (page) => page.evaluate(() => window.__fakeGamepad.polls);
