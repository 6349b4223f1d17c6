// Keyboard and controller input in Chromium against the production build with a fake desktop
// shell and the scripted gamepad: the window key handler, the controller's action table and the
// on-screen keyboard in both roots.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { launchChromium } from './chromium.mjs';
import { installFakeGamepad, neutralPad, padEffects, padPolls, pressPad, setPad } from './fakeGamepad.mjs';
import { base, browser, calls, emit, withBrowser } from './frameHarness.mjs';
import { A, B, connect, DOWN, focused, LEFT, MENU, openIn, RIGHT, RT, searchValue, selectedCard, selectedTile, settleFrames, tap, UP, X, Y } from './inputHarness.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results');

withBrowser({ resultsDir });

const open = (where, options) => openIn({ context: browser.context, base }, where, options);

// The page clock belongs to a whole browser context: a case that holds it opens its page in a
// Chromium of its own, and the pad's polls then run only as far as the case moves the clock.
const ownBrowsers = [];
after(() => Promise.all(ownBrowsers.map((own) => own.close())));
async function openOnClock(where, options) {
  const own = await launchChromium();
  ownBrowsers.push(own);
  const opened = await openIn({ context: own.context, base }, where, options);
  await opened.page.clock.install();
  await opened.page.clock.pauseAt((await opened.page.evaluate(() => Date.now())) + 2000);
  return opened;
}
/** Holds the buttons for four polls on the page clock, then lets go for four more. */
async function tapOnClock(page, buttons) {
  await pressPad(page, buttons);
  await page.clock.runFor(64);
  await neutralPad(page);
  await page.clock.runFor(64);
}

describe('the window key handler', () => {
  it('in the tessal view: Tab, Shift+Tab and Ctrl+Tab step, Shift+M does nothing, "m" searches exactly "m", "a" steps', async () => {
    const { page, errors } = await open('tessal');
    const first = await selectedCard(page);
    await page.keyboard.press('Tab');
    const second = await selectedCard(page);
    assert.notEqual(second, first);
    await page.keyboard.press('Shift+Tab');
    assert.equal(await selectedCard(page), first);
    await page.keyboard.press('Control+Tab');
    assert.equal(await selectedCard(page), second);
    await page.keyboard.press('Shift+M');
    assert.equal(await searchValue(page), '');
    await page.keyboard.press('a');
    assert.equal(await selectedCard(page), first);
    assert.equal(await searchValue(page), '');
    await page.keyboard.press('m');
    await settleFrames(page);
    assert.equal(await searchValue(page), 'm');
    assert.equal(await focused(page), 'Search open windows');
    // Further letters go to the field itself, once each.
    await page.keyboard.press('e');
    assert.equal(await searchValue(page), 'me');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('in the tessal view: a focused toolbar button keeps Enter, and Space presses it rather than searching', async () => {
    const { page } = await open('tessal');
    await page.focus('.tessal-tools .advanced-help-button');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.advanced-guide');
    assert.deepEqual(await calls(page, 'activate_window'), []);
    const { page: again } = await open('tessal');
    await again.focus('[data-controller-group="view-controls"] button');
    await again.keyboard.press(' ');
    assert.equal(await searchValue(again), '');
    await page.close();
    await again.close();
  });

  it('in orbit: d steps, Shift+D does nothing, t enters the tools where Down wraps and Enter presses the tool', async () => {
    const { page } = await open('orbit');
    const start = await selectedTile(page);
    await page.keyboard.press('Shift+D');
    assert.equal(await selectedTile(page), start);
    await page.keyboard.press('d');
    assert.notEqual(await selectedTile(page), start);
    await page.keyboard.press('t');
    const tools = await page.$$eval('[data-controller-group="orbit-tools"] :is(button, input):not(:disabled)', (nodes) => nodes.map((node) => node.getAttribute('aria-label') ?? node.getAttribute('data-label')));
    assert.equal(await focused(page), tools[0]);
    for (let i = 1; i < tools.length; i += 1) await page.keyboard.press('ArrowDown');
    assert.equal(await focused(page), tools.at(-1));
    await page.keyboard.press('ArrowDown');
    assert.equal(await focused(page), tools[0]);
    await page.keyboard.press('ArrowUp');
    assert.equal(await focused(page), tools.at(-1));
    // The last tool collapses the launcher: Enter presses it instead of opening the selected item.
    await page.keyboard.press('Enter');
    await page.waitForSelector('.zorvane-trigger');
    assert.equal((await calls(page, 'collapse_dock')).length, 1);
    await page.close();
  });

  it('in orbit: the arrow keys move a focused volume slider by its own step and leave the launcher still', async () => {
    const { page } = await open('orbit', { replies: { get_system_audio: { level: 40, muted: false }, set_system_volume: { level: 41, muted: false } } });
    await page.click('[data-label="PC CONTROLS"]');
    await page.waitForSelector('input[aria-label="Master volume"]:not(:disabled)');
    const tile = await selectedTile(page);
    await page.focus('input[aria-label="Master volume"]');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.$eval('input[aria-label="Master volume"]', (node) => node.value), '41');
    assert.equal(await selectedTile(page), tile);
    await page.close();
  });

  it('in compact: Enter and Space expand to the open apps; other keys do nothing', async () => {
    for (const key of ['Enter', ' ']) {
      const { page } = await open('compact');
      await page.keyboard.press('d');
      assert.deepEqual(await calls(page, 'set_window_mode'), []);
      await page.focus('body');
      await page.keyboard.press(key);
      await page.waitForSelector('.radial-launcher');
      assert.deepEqual(await calls(page, 'set_window_mode'), [{ mode: 'orbit' }]);
      await page.close();
    }
  });

  it('hidden: no key acts', async () => {
    const { page } = await open('tessal');
    await emit(page, 'tessal-hidden');
    await page.waitForSelector('.background-controller-host');
    for (const key of ['Enter', ' ', 'd', 'Escape']) await page.keyboard.press(key);
    assert.deepEqual(await calls(page, 'set_window_mode'), []);
    assert.deepEqual(await calls(page, 'collapse_dock'), []);
    await page.close();
  });

  it('with Quick Actions or the guide open the view behind takes no keys, and Enter on a Quick Actions button switches nothing', async () => {
    const { page } = await open('tessal');
    const card = await selectedCard(page);
    await page.keyboard.press('x');
    await page.waitForSelector('.quick-modal');
    await page.keyboard.press('d');
    await page.keyboard.press('m');
    assert.equal(await selectedCard(page), card);
    assert.equal(await searchValue(page), '');
    // The first action minimises the window the dialog was opened for; nothing switches to it.
    await page.focus('.quick-modal [data-quick-action]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.querySelector('.quick-modal'));
    assert.equal((await calls(page, 'minimize_target')).length, 1);
    assert.deepEqual(await calls(page, 'activate_window'), []);

    await page.click('.advanced-help-button');
    await page.waitForSelector('.advanced-guide');
    await page.keyboard.press('d');
    await page.keyboard.press('m');
    assert.equal(await selectedCard(page), card);
    assert.equal(await searchValue(page), '');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.advanced-guide'));
    await page.close();
  });
});

describe('the controller', () => {
  it('orbit: D-pad steps, the trigger steps, Options opens the settings; each fired action rumbles once', async () => {
    const { page, errors } = await open('orbit');
    await connect(page);
    const start = await selectedTile(page);
    await tap(page, [RIGHT]);
    const next = await selectedTile(page);
    assert.notEqual(next, start);
    await tap(page, [LEFT]);
    assert.equal(await selectedTile(page), start);
    await tap(page, [RT]);
    assert.equal(await selectedTile(page), next);
    assert.equal((await padEffects(page)).length, 3);
    assert.deepEqual((await padEffects(page))[0].params, { duration: 28, strongMagnitude: 0.08, weakMagnitude: 0.18 });
    await tap(page, [MENU]);
    await page.waitForSelector('.app-shell');
    assert.match(await page.$eval('.titlebar', (node) => node.textContent), /SETTINGS/i);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('orbit without haptics plays no effect; a pad nudge of the volume slider reaches the volume command', async () => {
    const { page } = await open('orbit', {
      settings: { controllerHaptics: false },
      replies: { get_system_audio: { level: 40, muted: false }, set_system_volume: { level: 45, muted: false } },
    });
    await connect(page);
    await page.click('[data-label="PC CONTROLS"]');
    await page.waitForSelector('input[aria-label="Master volume"]:not(:disabled)');
    // Down walks the tool column and the PC controls until the slider has the focus.
    for (let i = 0; i < 20 && (await focused(page)) !== 'Master volume'; i += 1) await tap(page, [DOWN]);
    assert.equal(await focused(page), 'Master volume');
    const tile = await selectedTile(page);
    await tap(page, [RIGHT]);
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'set_system_volume'));
    assert.deepEqual(await calls(page, 'set_system_volume'), [{ level: 45 }]);
    assert.equal(await selectedTile(page), tile);
    assert.deepEqual(await padEffects(page), []);
    await page.close();
  });

  it('tessal: right steps, the trigger cycles the filter, X opens Quick Actions where Down and A act and B closes', async () => {
    const { page } = await open('tessal');
    await connect(page);
    const first = await selectedCard(page);
    await tap(page, [RIGHT]);
    assert.notEqual(await selectedCard(page), first);
    const pressedFilter = () => page.$$eval('.filter-row button', (nodes) => nodes.findIndex((node) => node.getAttribute('aria-pressed') === 'true'));
    const seen = [await pressedFilter()];
    for (let i = 0; i < 3; i += 1) {
      await tap(page, [RT]);
      seen.push(await pressedFilter());
    }
    assert.deepEqual(seen, [0, 1, 2, 0]);
    await page.waitForSelector('.tessal-card-position');
    await tap(page, [X]);
    await page.waitForSelector('.quick-modal');
    await page.waitForFunction(() => document.activeElement?.hasAttribute('data-quick-action'));
    const before = await focused(page);
    await tap(page, [DOWN]);
    assert.notEqual(await focused(page), before);
    await tap(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.quick-modal'));
    assert.ok(await page.$('.tessal-screen'));
    await page.close();
  });

  it('compact: B runs the armed minimise once after a switch', async () => {
    const { page } = await openOnClock('tessal');
    await neutralPad(page);
    await page.clock.runFor(64);
    await tapOnClock(page, [A]);
    await page.waitForSelector('.zorvane-trigger, .background-controller-host');
    await tapOnClock(page, [B]);
    await tapOnClock(page, [B]);
    assert.equal((await calls(page, 'activate_window')).length, 1);
    assert.equal((await calls(page, 'minimize_target_if_foreground')).length, 1);
    await page.close();
  });

  it('summons from the background with the summon setting only, once per press', async () => {
    for (const controllerSummon of [true, false]) {
      const { page } = await openOnClock('compact', { settings: { controllerSummon } });
      await emit(page, 'tessal-hidden');
      await page.waitForSelector('.background-controller-host');
      await neutralPad(page);
      await page.clock.runFor(64);
      await pressPad(page, [MENU, UP]);
      await page.clock.runFor(150);
      await neutralPad(page);
      await page.clock.runFor(64);
      assert.equal((await calls(page, 'controller_web_summon')).length, controllerSummon ? 1 : 0);
      await page.close();
    }
  });

  it('in the design preview the summon chord asks the page for one command with the summon setting only', async () => {
    // Without a shell every command is answered from the stored preview record, which is read once
    // per command: counting those reads tells whether the summon went out.
    for (const controllerSummon of [true, false]) {
      const page = await browser.context.newPage();
      await page.setViewportSize({ width: 520, height: 520 });
      await page.addInitScript(
        ([key, record]) => {
          window.localStorage.setItem(key, JSON.stringify(record));
          const read = Storage.prototype.getItem;
          window.__previewReads = 0;
          Storage.prototype.getItem = function (name) {
            if (name === key) window.__previewReads += 1;
            return read.call(this, name);
          };
        },
        ['zorvane-dev-settings', { tutorialSeen: true, reducedMotion: true, controllerSummon }],
      );
      await installFakeGamepad(page);
      await page.goto(base);
      await page.waitForFunction(() => document.querySelectorAll('.radial-item').length === 8 && !document.querySelector('.loading-gate'));
      await connect(page);
      const polledSince = async (count) => {
        const from = await padPolls(page);
        await page.waitForFunction((n) => window.__fakeGamepad.polls >= n, from + count);
      };
      await polledSince(3);
      // The page's periodic work (the window scan every 3 s) reads the record too, but only ever
      // adds reads: the fewest over three presses is the summon's own count.
      const counts = [];
      for (let attempt = 0; attempt < 3; attempt += 1) {
        const before = await page.evaluate(() => window.__previewReads);
        await pressPad(page, [MENU, UP]);
        await polledSince(6);
        await neutralPad(page);
        await polledSince(3);
        if (controllerSummon) await page.waitForFunction((n) => window.__previewReads > n, before);
        counts.push((await page.evaluate(() => window.__previewReads)) - before);
      }
      assert.equal(Math.min(...counts), controllerSummon ? 1 : 0, `controllerSummon ${controllerSummon}: ${counts}`);
      await page.close();
    }
  });

  it('reports the pad, an empty id as the web view pad, and one toast with {name: null} when it is unplugged mid-press', async () => {
    const { page } = await openOnClock('orbit');
    await setPad(page, { connected: true, id: '', buttons: [] });
    await page.clock.runFor(64);
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'report_web_controller'));
    await pressPad(page, [RIGHT]);
    await page.clock.runFor(40);
    await setPad(page, { connected: false });
    await page.clock.runFor(64);
    await page.waitForSelector('.toast');
    await page.clock.runFor(100);
    assert.deepEqual(await calls(page, 'report_web_controller'), [{ name: 'Controller reported by WebView' }, { name: null }]);
    const toasts = await page.$$eval('.toast', (nodes) => nodes.map((node) => node.textContent));
    assert.equal(toasts.length, 1);
    assert.match(toasts[0], /Controller disconnected/);
    await page.close();
  });

  it('a pad with fewer buttons and axes than the standard layout still navigates', async () => {
    const { page, errors } = await openOnClock('tessal');
    await setPad(page, { connected: true, buttonCount: 4, axes: [0, 0], buttons: [] });
    await page.clock.runFor(80);
    const first = await selectedCard(page);
    await setPad(page, { axes: [0.9, 0] });
    await page.clock.runFor(40);
    await setPad(page, { axes: [0, 0] });
    await page.clock.runFor(64);
    assert.notEqual(await selectedCard(page), first);
    await tapOnClock(page, [X]);
    await page.waitForSelector('.quick-modal');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('the poll stops while the page polls nothing: the controller switched off', async () => {
    const { page } = await openOnClock('orbit', { settings: { controllerEnabled: false } });
    const polls = await padPolls(page);
    await page.clock.runFor(100);
    assert.equal(await padPolls(page), polls);
    await page.close();
  });
});

const keyboardOpen = (page) => page.waitForSelector('.controller-keyboard');
const outputText = (page) => page.$eval('.controller-keyboard output', (node) => node.textContent);

describe('the on-screen keyboard', () => {
  it('in the tessal view: opened by its button on "1", pad steps over 41 keys, clicks type, letters do not, Escape closes only it', async () => {
    const { page, errors } = await open('tessal');
    await page.click('button[aria-label="Open on-screen keyboard"]');
    await keyboardOpen(page);
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Type 1');
    assert.equal(await page.$eval('#controller-keyboard-title', (node) => node.textContent), 'Search open windows');
    assert.equal(await page.$$eval('.controller-keyboard button', (nodes) => nodes.length), 41);
    await connect(page);
    await tap(page, [DOWN]);
    assert.equal(await focused(page), 'Type Q');
    await tap(page, [UP]);
    await tap(page, [UP]);
    assert.equal(await focused(page), 'Type C');
    await page.focus('button[aria-label="Type A"]');
    await tap(page, [DOWN]);
    assert.equal(await focused(page), 'Type X');
    await page.focus('button[aria-label="Type Z"]');
    await tap(page, [DOWN]);
    assert.equal(await focused(page), 'Done with on-screen keyboard');
    await tap(page, [RIGHT]);
    assert.equal(await focused(page), 'Close on-screen keyboard');
    await tap(page, [RIGHT]);
    await tap(page, [A]);
    assert.equal(await searchValue(page), '1');
    await page.click('button[aria-label="Type Q"]');
    assert.equal(await outputText(page), '1Q');
    await page.keyboard.press('w');
    await page.keyboard.press('Enter');
    assert.equal(await searchValue(page), '1QQ');
    await tap(page, [X]);
    await tap(page, [Y]);
    assert.equal(await searchValue(page), '1Q ');
    // The backdrop closes nothing; with the focus outside the dialog a step right comes back to its first button.
    await page.mouse.click(5, 5);
    await keyboardOpen(page);
    await tap(page, [RIGHT]);
    assert.equal(await focused(page), 'Close on-screen keyboard');
    await page.mouse.click(5, 5);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.controller-keyboard'));
    assert.ok(await page.$('.tessal-screen'), 'only the keyboard closed');
    assert.equal(await searchValue(page), '1Q ');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('lies over Quick Actions and under the toasts', async () => {
    const { page } = await open('tessal');
    await connect(page);
    await tap(page, [X]);
    await page.waitForSelector('.quick-modal');
    await tap(page, [Y]);
    await keyboardOpen(page);
    await page.evaluate(() => window.__fakeShell.emit('zorvane-notification', 'Over the keyboard'));
    await page.waitForSelector('.toast');
    const top = (selector) =>
      page.$eval(selector, (node) => {
        const box = node.getBoundingClientRect();
        const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
        return hit?.closest('.controller-keyboard-backdrop, .modal-backdrop, .toast')?.className ?? null;
      });
    assert.match(await top('.quick-modal'), /controller-keyboard-backdrop/);
    assert.match(await top('.toast'), /toast/);
    // B closes the keyboard first, then Quick Actions.
    await tap(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.controller-keyboard'));
    assert.ok(await page.$('.quick-modal'));
    await page.close();
  });

  it('in the orbit root: controller Y at home opens the apps first, and the keys type into the launcher search', async () => {
    const apps = [
      { key: 'quartz', title: 'Quartz', path: 'C:\\Apps\\quartz.exe', kind: 'application', iconDataUrl: null },
      { key: 'notes', title: 'Notes', path: 'C:\\Apps\\notes.exe', kind: 'application', iconDataUrl: null },
    ];
    const { page } = await open('orbit', { replies: { get_quick_access: { apps, folders: [] } } });
    await page.click('.radial-tools [data-label="ALL CATEGORIES"]');
    await page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'ZORVANE LAUNCHER');
    await connect(page);
    await tap(page, [Y]);
    await keyboardOpen(page);
    assert.equal(await page.$eval('#controller-keyboard-title', (node) => node.textContent), 'Search apps and shortcuts');
    await page.click('button[aria-label="Type Q"]');
    assert.equal(await outputText(page), 'Q');
    await page.click('button[aria-label="Done with on-screen keyboard"]');
    await page.waitForFunction(() => !document.querySelector('.controller-keyboard'));
    assert.deepEqual(await page.$$eval('.radial-item strong', (nodes) => nodes.map((node) => node.textContent)), ['Quartz']);
    await page.close();
  });

  it('a 5,000-character search typed on the keyboard shows clipped on one line, in the field and on the keyboard', async () => {
    const { page, errors } = await open('tessal');
    await page.keyboard.press('m');
    await page.keyboard.insertText('x'.repeat(4999));
    assert.equal((await searchValue(page)).length, 5000);
    await page.click('button[aria-label="Open on-screen keyboard"]');
    await keyboardOpen(page);
    const box = await page.$eval('.controller-keyboard output', (node) => ({
      clipped: node.scrollWidth > node.clientWidth,
      height: node.getBoundingClientRect().height,
      dialog: node.closest('.controller-keyboard').getBoundingClientRect().width,
    }));
    assert.ok(box.clipped && box.height < 50 && box.dialog <= 760, JSON.stringify(box));
    assert.deepEqual(errors, []);
    await page.close();
  });
});

// Written to test-results/ for a person to look at; tests/screenshots/ keeps a reviewed copy.
describe('screenshots', () => {
  it('the keyboard over the tessal view and over the orbit, with a focused key', async () => {
    for (const where of ['tessal', 'orbit']) {
      const { page } = await open(where);
      await connect(page);
      await tap(page, [Y]);
      await keyboardOpen(page);
      await tap(page, [DOWN]);
      await tap(page, [RIGHT]);
      assert.equal(await focused(page), 'Type W');
      await page.screenshot({ path: join(resultsDir, `on-screen-keyboard-${where}.png`), animations: 'disabled' });
      await page.close();
    }
  });
});

describe('the recorders and the tutorial hold the keys and the pad', () => {
  /** The settings screen on the general or the audio tab, where the two recorders open. */
  async function inSettings(tab) {
    const opened = await open('tessal');
    await opened.page.click('nav[data-controller-group="main-navigation"] button[aria-label="Settings"]');
    await opened.page.waitForSelector('.settings-tabs');
    if (tab === 'audio') await opened.page.click('.settings-tabs button:has-text("Audio & Controller")');
    return opened;
  }
  const activeTab = (page) => page.$eval('.settings-tabs .active', (node) => node.textContent);
  const reports = async (page) => (await calls(page, 'report_web_controller')).length;

  it('no key passes the shortcut binder; with it open only B acts and closes it, then a held B waits for a neutral pad', async () => {
    const { page } = await inSettings('general');
    await connect(page);
    await page.click('button:has-text("Bind shortcut")');
    await page.waitForSelector('.hotkey-modal');
    for (const key of ['d', 'ArrowRight', 'Enter', 'Tab']) await page.keyboard.press(key);
    assert.ok(await page.$('.hotkey-modal'));
    assert.equal(await activeTab(page), 'General & Input');
    // The pad is still read: directions and A do nothing, B closes the binder.
    const before = await focused(page);
    await tap(page, [RIGHT]);
    await tap(page, [A]);
    assert.equal(await focused(page), before);
    assert.ok(await page.$('.hotkey-modal'));
    await pressPad(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.hotkey-modal'));
    // Still held after the close: nothing more goes back until the pad has been at rest.
    await page.waitForTimeout(120);
    assert.ok(await page.$('.settings-tabs'));
    await connect(page);
    await tap(page, [B]);
    await page.waitForFunction(() => !document.querySelector('.settings-tabs'));
    await page.close();
  });

  it('the chord recorder stops the poll and Escape closes it; the pad is reported again once it has closed', async () => {
    const { page } = await inSettings('audio');
    await connect(page);
    const reported = await reports(page);
    assert.ok(reported >= 1);
    await page.click('button:has-text("Bind controller")');
    await page.waitForSelector('.controller-recorder');
    await tap(page, [RIGHT]);
    await tap(page, [MENU]);
    assert.equal(await activeTab(page), 'Audio & Controller', 'the hook acted behind the recorder');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.controller-recorder'));
    await page.waitForFunction((count) => window.__fakeShell.calls.filter((call) => call.command === 'report_web_controller').length > count, reported);
    assert.ok(await page.$('.settings-tabs'), 'Escape closed only the recorder');
    await page.close();
  });

  it('the first-run tutorial in the panel takes only Escape and Alt+Left and stays; after a close and a summon the orbit takes keys and pad, and the panel shows it again', async () => {
    const { page } = await open('none', { settings: { tutorialSeen: false } });
    await page.waitForSelector('.tutorial-modal');
    await neutralPad(page);
    await page.waitForTimeout(60);
    const polls = await padPolls(page);
    await page.waitForTimeout(100);
    assert.equal(await padPolls(page), polls, 'the pad is not read while the tutorial is drawn');
    for (const key of ['Escape', 'Alt+ArrowLeft', 'd', 'x', 'm']) await page.keyboard.press(key);
    assert.ok(await page.$('.tutorial-modal'));
    assert.ok(await page.$('.app-shell'));

    await emit(page, 'tessal-hidden');
    await page.waitForSelector('.background-controller-host');
    await emit(page, 'tessal-open');
    await page.waitForSelector('.radial-launcher');
    const start = await selectedTile(page);
    await page.keyboard.press('d');
    const next = await selectedTile(page);
    assert.notEqual(next, start);
    await connect(page);
    await tap(page, [RIGHT]);
    assert.notEqual(await selectedTile(page), next);
    assert.ok((await calls(page, 'report_web_controller')).length >= 1);

    await page.keyboard.press('t');
    for (let i = 0; i < 15 && (await focused(page)) !== 'Open advanced window manager'; i += 1) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.tutorial-modal');
    await page.close();
  });
});
