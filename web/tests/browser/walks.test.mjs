// Every screen walked with the keyboard alone and with the controller alone, in Chromium against
// the production build: each step is a key or a pad press, and only the native side's own
// summons (the "tessal-open" event) come from outside.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { neutralPad, pressPad } from './fakeGamepad.mjs';
import { base, browser, calls, emit, withBrowser } from './frameHarness.mjs';
import { A, B, connect, DOWN, focused, LEFT, LT, MENU, openIn, RIGHT, RT, searchValue, tap, UP, X, Y } from './inputHarness.mjs';

withBrowser();

const open = (where, options) => openIn({ context: browser.context, base }, where, options);
const coreTitle = (page) => page.$eval('.radial-core strong', (node) => node.textContent);
const location = (page) => page.$eval('.titlebar', (node) => node.textContent);
const pressedFilter = (page) => page.$$eval('.filter-row button', (nodes) => nodes.findIndex((node) => node.getAttribute('aria-pressed') === 'true'));

/** Presses `key` until the focused element's label is `label`; fails after `limit` presses. */
async function keyTo(page, key, label, limit = 40) {
  for (let i = 0; i < limit; i += 1) {
    if ((await focused(page))?.trim() === label) return;
    await page.keyboard.press(key);
  }
  assert.equal((await focused(page))?.trim(), label, `${key} did not reach ${label}`);
}

/** The same with a pad button. */
async function padTo(page, button, label, limit = 50) {
  for (let i = 0; i < limit; i += 1) {
    if ((await focused(page))?.trim() === label) return;
    await tap(page, [button]);
  }
  assert.equal((await focused(page))?.trim(), label, `button ${button} did not reach ${label}`);
}

/** Steps the launcher with `step` until its centre names `title`. */
async function stepTo(page, step, title, limit = 20) {
  for (let i = 0; i < limit && (await coreTitle(page)) !== title; i += 1) await step();
  assert.equal(await coreTitle(page), title);
}

const settingsTabs = ['General & Input', 'Appearance', 'Audio & Controller', 'Fortnite Mode', 'About & Updates'];

describe('keyboard only', () => {
  it('walks the launcher, the tessal view, Quick Actions, the settings tabs, Favorites and the workspace builder', async () => {
    const { page, errors } = await open('compact');
    const key = (name) => page.keyboard.press(name);

    // Trigger → launcher on the open apps; home; back to the open apps; a window; Enter switches.
    await key('Enter');
    await page.waitForSelector('.radial-launcher');
    await key('Backspace');
    await page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'ZORVANE LAUNCHER');
    await key('q');
    await stepTo(page, () => key('d'), 'Window 2');
    await key('Enter');
    await page.waitForSelector('.zorvane-trigger');
    assert.deepEqual(await calls(page, 'activate_window'), [{ hwnd: '102' }]);

    // The native side opens the launcher again; t enters the tools, Down walks to the advanced view.
    await emit(page, 'tessal-open');
    await page.waitForSelector('.radial-launcher');
    await key('t');
    await keyTo(page, 'ArrowDown', 'Open advanced window manager');
    await key('Enter');
    await page.waitForSelector('.tessal-screen');

    // Tessal view: typing searches, arrows step, x opens Quick Actions whose arrows and Escape work.
    await page.waitForSelector('.tessal-card-position');
    await key('w');
    assert.equal(await searchValue(page), 'w');
    // Tab leaves the search field for its controls, which keep their own Enter.
    await key('Tab');
    assert.equal(await focused(page), 'Clear search');
    await key('Enter');
    assert.equal(await searchValue(page), '');
    assert.equal(await focused(page), 'Search open windows');
    await keyTo(page, 'Tab', 'Quick ActionsX');
    await key('Enter');
    await page.waitForSelector('.quick-modal');
    await page.waitForFunction(() => document.activeElement?.hasAttribute('data-quick-action'));
    const firstAction = await focused(page);
    await key('ArrowDown');
    assert.notEqual(await focused(page), firstAction);
    await key('Escape');
    await page.waitForFunction(() => !document.querySelector('.quick-modal'));
    assert.equal(await focused(page), 'Quick ActionsX', 'the focus is back on the opener');
    assert.equal(await pressedFilter(page), 0);

    // Back to the launcher, then its settings item opens the panel.
    await key('Escape');
    await page.waitForSelector('.radial-launcher');
    await key('Backspace');
    await stepTo(page, () => key('d'), 'Settings');
    await key('Enter');
    await page.waitForSelector('.settings-tabs');
    for (const tab of settingsTabs) {
      await keyTo(page, 'Tab', tab);
      await key('Enter');
      await page.waitForFunction((label) => document.querySelector('.settings-tabs .active')?.textContent === label, tab);
    }

    // The sidebar by Shift+Tab: Favorites, then Workspaces with its builder.
    await keyTo(page, 'Shift+Tab', 'Favorites', 80);
    await key('Enter');
    await page.waitForFunction(() => /FAVORITES/i.test(document.querySelector('.titlebar')?.textContent ?? ''));
    await keyTo(page, 'Tab', 'Workspaces');
    await key('Enter');
    await page.waitForFunction(() => /WORKSPACES/i.test(document.querySelector('.titlebar')?.textContent ?? ''));
    await keyTo(page, 'Tab', 'New workspace');
    await key('Enter');
    await page.waitForSelector('.workspace-builder');
    await page.keyboard.type('Streaming');
    await key('Tab');
    await key(' ');
    await keyTo(page, 'Tab', 'Create workspace');
    await key('Enter');
    await page.waitForFunction(() => !document.querySelector('.workspace-builder'));
    assert.match(await page.$eval('.collection-screen', (node) => node.textContent), /Streaming/);
    assert.match(await location(page), /WORKSPACES/i);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('controller only', () => {
  it('walks the summon, the launcher, the tessal view with its filter, keyboard and Quick Actions, the settings, Favorites and Workspaces', async () => {
    const { page, errors } = await open('compact');
    await emit(page, 'tessal-hidden');
    await page.waitForSelector('.background-controller-host');
    await connect(page);

    // The chord asks the native side to summon; the native side answers with its open event.
    await tap(page, [MENU, UP]);
    assert.equal((await calls(page, 'controller_web_summon')).length, 1);
    await emit(page, 'tessal-open');
    await page.waitForSelector('.radial-launcher');
    await connect(page);

    // Open apps → home with B → Open Apps with A → a window → A switches.
    await tap(page, [B]);
    await page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'ZORVANE LAUNCHER');
    await stepTo(page, () => tap(page, [RIGHT]), 'Open Apps');
    await tap(page, [A]);
    await stepTo(page, () => tap(page, [RIGHT]), 'Window 3');
    await tap(page, [A]);
    await page.waitForSelector('.zorvane-trigger');
    assert.deepEqual(await calls(page, 'activate_window'), [{ hwnd: '103' }]);

    // Again from the native side: Down walks the tools to the advanced view, A presses it.
    await emit(page, 'tessal-open');
    await page.waitForSelector('.radial-launcher');
    await connect(page);
    await padTo(page, DOWN, 'Open advanced window manager');
    await tap(page, [A]);
    await page.waitForSelector('.tessal-card-position');
    await connect(page);

    // Filters by the triggers, the search by the on-screen keyboard, Quick Actions by X.
    await tap(page, [RT]);
    assert.equal(await pressedFilter(page), 1);
    await tap(page, [LT]);
    assert.equal(await pressedFilter(page), 0);
    await tap(page, [Y]);
    await page.waitForSelector('.controller-keyboard');
    await padTo(page, RIGHT, 'Type 2');
    await tap(page, [A]);
    await tap(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.controller-keyboard'));
    assert.equal(await searchValue(page), '2');
    await tap(page, [X]);
    await page.waitForSelector('.quick-modal');
    await tap(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.quick-modal'));

    // Options opens the settings; right walks the main area to each tab, A opens it.
    await tap(page, [MENU]);
    await page.waitForSelector('.settings-tabs');
    const focusedRange = () => page.evaluate(() => (document.activeElement instanceof HTMLInputElement && document.activeElement.type === 'range' ? document.activeElement.value : null));
    for (const tab of settingsTabs) {
      await padTo(page, RIGHT, tab);
      await tap(page, [A]);
      await page.waitForFunction((label) => document.querySelector('.settings-tabs .active')?.textContent === label, tab);
      if (tab !== 'Audio & Controller') continue;
      // A settings slider takes the focus, but left and right move the focus on rather than the slider.
      for (let i = 0; i < 30 && (await focusedRange()) === null; i += 1) await tap(page, [RIGHT]);
      const value = await focusedRange();
      assert.notEqual(value, null, 'a slider on the audio tab');
      const label = await focused(page);
      await tap(page, [RIGHT]);
      assert.notEqual(await focused(page), label);
      await tap(page, [LEFT]);
      assert.equal(await focusedRange(), value);
      await padTo(page, LEFT, tab);
    }

    // The sidebar by up and down: Favorites, then Workspaces, whose builder opens but cannot be named.
    await padTo(page, DOWN, 'Favorites');
    await tap(page, [A]);
    await page.waitForFunction(() => /FAVORITES/i.test(document.querySelector('.titlebar')?.textContent ?? ''));
    await padTo(page, DOWN, 'Workspaces');
    await tap(page, [A]);
    await page.waitForFunction(() => /WORKSPACES/i.test(document.querySelector('.titlebar')?.textContent ?? ''));
    await padTo(page, RIGHT, 'New workspace');
    await tap(page, [A]);
    await page.waitForSelector('.workspace-builder');
    assert.ok(await page.$eval('.workspace-builder .button.primary', (node) => node.disabled), 'no name can be typed by pad');
    await tap(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.workspace-builder'));
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('the recorders and the tutorial', () => {
  /** The settings view opened from the tessal view's sidebar, on the general tab. */
  async function settings() {
    const opened = await open('tessal');
    await opened.page.click('nav[data-controller-group="main-navigation"] button[aria-label="Settings"]');
    await opened.page.waitForSelector('.settings-tabs');
    return opened;
  }
  const tabTo = async (page, tab) => {
    await keyTo(page, 'Tab', tab);
    await page.keyboard.press('Enter');
    await page.waitForFunction((label) => document.querySelector('.settings-tabs .active')?.textContent === label, tab);
  };

  it('by keyboard: binds a shortcut, leaves the chord recorder with Escape, and steps through a replayed tutorial', async () => {
    const { page, errors } = await settings();
    await keyTo(page, 'Tab', 'Bind shortcut');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.hotkey-modal');
    await page.keyboard.press('Control+Shift+KeyK');
    assert.equal(await page.textContent('.hotkey-capture strong'), 'Ctrl+Shift+K');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.hotkey-modal'));

    await tabTo(page, 'Audio & Controller');
    await keyTo(page, 'Tab', 'Bind controller');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.controller-recorder');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.controller-recorder'));

    await tabTo(page, 'About & Updates');
    await keyTo(page, 'Tab', 'Replay tutorial', 60);
    await page.keyboard.press('Enter');
    await page.waitForSelector('.tutorial-modal');
    for (let step = 0; step < 3; step += 1) {
      await keyTo(page, 'Tab', 'Continue');
      await page.keyboard.press('Enter');
    }
    await keyTo(page, 'Tab', 'Open the Orbit');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.radial-launcher');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('by controller: opens and closes both recorders, and opens a replayed tutorial, which then takes no pad input', async () => {
    const { page, errors } = await settings();
    await connect(page);
    await padTo(page, RIGHT, 'Bind shortcut');
    await tap(page, [A]);
    await page.waitForSelector('.hotkey-modal');
    await tap(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.hotkey-modal'));
    await connect(page);

    await padTo(page, RIGHT, 'Audio & Controller');
    await tap(page, [A]);
    await padTo(page, RIGHT, 'Bind controller');
    await tap(page, [A]);
    await page.waitForSelector('.controller-recorder');
    // The recorder reads the pad itself; its B cancels only once a chord has been held.
    await tap(page, [B]);
    assert.ok(await page.$('.controller-recorder'));
    await tap(page, [MENU, DOWN]);
    await tap(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.controller-recorder'));
    await connect(page);

    await padTo(page, RIGHT, 'About & Updates');
    await tap(page, [A]);
    await padTo(page, RIGHT, 'Replay tutorial', 80);
    await tap(page, [A]);
    await page.waitForSelector('.tutorial-modal');
    const counter = () => page.textContent('.tutorial-modal .step-counter');
    // Nothing reads the pad while the tutorial is drawn, so these presses have no read to wait for.
    for (const button of [RIGHT, A, B]) {
      await pressPad(page, [button]);
      await page.waitForTimeout(60);
      await neutralPad(page);
    }
    assert.equal(await counter(), '01 / 04', 'the pad is off while the tutorial is drawn');
    assert.ok(await page.$('.tutorial-modal'));
    assert.deepEqual(errors, []);
    await page.close();
  });
});
