// The shortcut recorder, the controller chord recorder and the tutorial in Chromium, against the
// production build with a fake desktop shell: real key presses, the scripted pad, the page clock.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchChromium } from './chromium.mjs';
import { neutralPad, pressPad, setPad } from './fakeGamepad.mjs';
import { base, browser, calls, defaultSettingsRecord, emit, openWithShell, withBrowser } from './frameHarness.mjs';
import { openIn } from './inputHarness.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results');

withBrowser({ resultsDir });

after(async () => {
  await padBrowser?.close();
});

const tabLabels = { general: 'General & Input', audio: 'Audio & Controller', about: 'About & Updates' };

/** The settings screen on a tab, opened the way the user does. */
async function openSettings(tab, { context = browser.context, ...options } = {}) {
  const opened = await openWithShell(context, base, {
    ...options,
    settings: { reducedMotion: true, ...options.settings },
  });
  const { page } = opened;
  await emit(page, 'navigate', 'settings');
  await page.waitForSelector('.settings-screen');
  if (tab !== 'general') await page.click(`.settings-tabs button:has-text("${tabLabels[tab]}")`);
  return opened;
}

async function openBinder(options = {}) {
  const opened = await openSettings('general', options);
  await opened.page.click('button:has-text("Bind shortcut")');
  await opened.page.waitForSelector('.hotkey-modal');
  return opened;
}

const captured = (page) => page.textContent('.hotkey-capture strong');
const errorLine = (page) => page.$eval('[role="alert"]', (node) => node.textContent).catch(() => null);
const applyDisabled = (page) => page.$eval('.modal-actions .button.primary', (button) => button.disabled);
const activeText = (page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? '');
const settled = (page, ms = 0) => page.evaluate((wait) => new Promise((resolve) => setTimeout(resolve, wait)), ms);

describe('shortcut recorder', () => {
  it('opens from "Bind shortcut" and captures real key presses, even while an apply is held', async () => {
    const { page, errors } = await openBinder({ replies: { apply_hotkey: { hold: true } } });
    assert.equal(await page.textContent('.hotkey-capture small'), 'LISTENING FOR INPUT');
    assert.equal(await page.textContent('.hotkey-current kbd'), 'Ctrl+Alt+Space');
    assert.equal(await page.$('.modal-actions .button.ghost:has-text("Reset default")') !== null, true);

    for (const [keys, text, error, disabled] of [
      ['Shift', 'Shift', null, true],
      ['Control+Shift+Escape', 'Ctrl+Shift+Escape', 'Windows reserves that shortcut. Choose a different combination.', true],
      ['Shift+Digit1', 'Shift+!', null, false],
      ['Meta+ArrowUp', 'Super+Up', null, false],
      ['x', 'X', 'Include at least one modifier key.', true],
      ['Control+Escape', 'Ctrl+Escape', null, false],
      ['Control+Alt+Space', 'Ctrl+Alt+Space', null, false],
    ]) {
      await page.keyboard.press(keys);
      assert.deepEqual([await captured(page), await errorLine(page), await applyDisabled(page)], [text, error, disabled], keys);
    }

    await page.keyboard.press('Control+Shift+F5');
    await page.click('text=Apply shortcut');
    await page.waitForSelector('button:has-text("Registering…")');
    await page.keyboard.press('Alt+K');
    assert.equal(await captured(page), 'Alt+K');
    assert.deepEqual(await calls(page, 'apply_hotkey'), [{ shortcut: 'Ctrl+Shift+F5' }]);
    await page.evaluate(() => window.__fakeShell.release('apply_hotkey', { shortcut: 'Ctrl+Shift+F5', registered: true, message: 'Registered.' }));
    await page.waitForSelector('.hotkey-modal', { state: 'detached' });
    await page.waitForSelector('.toast:has-text("Shortcut active")');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('on the dialog Enter and Space are captured as keys with no modifier; Tab and Shift+Tab move and record nothing; a bare Escape closes it', async () => {
    const { page } = await openBinder({ replies: { reset_hotkey: { fail: 'Hotkey state is unavailable.' } } });
    await page.waitForFunction(() => document.activeElement?.matches('.hotkey-modal'));
    for (const [key, text] of [['Enter', 'Enter'], ['Space', 'Space']]) {
      await page.keyboard.press(key);
      assert.equal(await captured(page), text);
      assert.equal(await errorLine(page), 'Include at least one modifier key.');
    }
    await page.focus('.modal-actions .button.ghost');
    await page.keyboard.press('Tab');
    assert.notEqual(await activeText(page), 'Reset default', 'Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await activeText(page), 'Reset default', 'Shift+Tab');
    assert.doesNotMatch(await captured(page), /Tab/);
    await settled(page, 50);
    assert.deepEqual(await calls(page, 'apply_hotkey'), []);
    assert.deepEqual(await calls(page, 'reset_hotkey'), []);

    await page.click('text=Reset default');
    await page.waitForFunction(() => document.querySelector('[role="alert"]')?.textContent === 'Hotkey state is unavailable.');
    assert.equal(await page.$('.toast:has-text("Shortcut not reset")'), null);

    await page.keyboard.press('Escape');
    await page.waitForSelector('.hotkey-modal', { state: 'detached' });
    await page.close();
  });

  it('keyboard only: Tab and Enter open it from the settings screen, a bare Escape leaves it', async () => {
    const { page } = await openSettings('general');
    let focused = '';
    for (let step = 0; step < 40 && focused !== 'Bind shortcut'; step += 1) {
      await page.keyboard.press('Tab');
      focused = await activeText(page);
    }
    assert.equal(focused, 'Bind shortcut');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.hotkey-modal');
    // The Enter that opened it is not taken as the first combination.
    assert.equal(await page.textContent('.hotkey-capture small'), 'LISTENING FOR INPUT');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.hotkey-modal', { state: 'detached' });
    assert.equal(await page.$('.settings-screen') !== null, true);
    await page.close();
  });

  it('shows native messages with markup, 5,000 characters and right-to-left text as plain text', async () => {
    const message = `<img src=x onerror="window.__pwned=1"> \u05e9\u05dc\u05d5\u05dd ${'w'.repeat(5000)}`;
    const { page, errors } = await openBinder({ replies: { apply_hotkey: { fail: message } } });
    await page.keyboard.press('Control+Alt+K');
    await page.click('text=Apply shortcut');
    await page.waitForSelector('[role="alert"]');
    assert.equal(await errorLine(page), message);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.equal(await page.$('.hotkey-modal img'), null);
    // The long word wraps inside the panel instead of widening it.
    const [panel, line] = await page.$$eval('.hotkey-modal, .inline-error', (nodes) => nodes.map((node) => node.getBoundingClientRect().width));
    assert.ok(line <= panel, `${line} <= ${panel}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('modal frame', () => {
  for (const [width, height, top] of [
    [1280, 800, 42],
    [2560, 1440, 50],
  ]) {
    it(`leaves the title bar and sidebar uncovered at ${width} × ${height}; backdrop clicks close nothing`, async () => {
      const { page } = await openBinder({ viewport: { width, height } });
      // Measure the dialog once its opening animation has ended.
      await page.waitForFunction(() =>
        document.getAnimations().every((a) => a.effect?.getComputedTiming().iterations === Infinity || a.playState !== 'running'),
      );
      const [backdrop, panel] = await page.$$eval('.modal-backdrop, .hotkey-modal', (nodes) =>
        nodes.map((node) => {
          const box = node.getBoundingClientRect();
          return { x: box.x, y: box.y, width: box.width, height: box.height };
        }),
      );
      assert.deepEqual(backdrop, { x: 84, y: top, width: width - 84, height: height - top });
      assert.equal(panel.width, 540);
      assert.ok(Math.abs(panel.x + panel.width / 2 - (84 + (width - 84) / 2)) < 1, 'centred across');
      assert.ok(Math.abs(panel.y + panel.height / 2 - (top + (height - top) / 2)) < 1, 'centred down');
      await page.mouse.click(100, top + 10);
      await page.mouse.click(width - 5, height - 5);
      await settled(page, 50);
      assert.notEqual(await page.$('.hotkey-modal'), null);
      // The title bar's Back stays clickable over the open dialog.
      await page.click('.header-back-button');
      await page.waitForSelector('.hotkey-modal', { state: 'detached' });
      await page.close();
    });
  }
});

// The page clock belongs to the whole browser context, so the chord recorder's paused clock gets a
// browser of its own and leaves the other cases on real time.
let padBrowser;
async function openChordRecorder(options = {}) {
  padBrowser ??= await launchChromium();
  const opened = await openSettings('audio', { gamepad: true, ...options, context: padBrowser.context });
  await opened.page.clock.install();
  await opened.page.clock.pauseAt(Date.now() + 60_000);
  await opened.page.click('button:has-text("Bind controller")');
  await opened.page.waitForSelector('.controller-recorder');
  return opened;
}

const captureFlags = async (page) => (await calls(page, 'set_controller_capture')).map((args) => args.active);
const summonSaves = async (page) => (await calls(page, 'set_controller_summon_binding')).map((args) => args.binding);
const pollCount = async (page) => (await calls(page, 'poll_controller_capture')).length;
const tick = (page, ms = 32) => page.clock.runFor(ms);
let defaults;
before(async () => {
  defaults = await defaultSettingsRecord({ tutorialSeen: true, reducedMotion: true });
});
const savedRecord = (binding) => ({ ...defaults, controllerSummonBinding: binding });

describe('controller chord recorder', () => {
  it('turns capture on at opening and off once at closing; polls after 32 ms with never two outstanding', async () => {
    const { page, errors } = await openChordRecorder({ replies: { poll_controller_capture: { hold: true } } });
    assert.deepEqual(await captureFlags(page), [true]);
    await tick(page, 31);
    assert.equal(await pollCount(page), 0);
    await tick(page, 1);
    assert.equal(await pollCount(page), 1);
    await tick(page, 32 * 6);
    assert.equal(await pollCount(page), 1);
    await page.evaluate(() => window.__fakeShell.release('poll_controller_capture', { connected: true, binding: null }));
    await tick(page);
    assert.equal(await pollCount(page), 2);
    assert.equal(await page.textContent('.hotkey-capture small'), 'LISTENING FOR OPTIONS / MENU + BUTTON');
    await page.click('[aria-label="Close controller shortcut recorder"]');
    await page.waitForSelector('.controller-recorder', { state: 'detached' });
    await tick(page, 200);
    assert.equal(await pollCount(page), 2);
    assert.deepEqual(await captureFlags(page), [true, false]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('controller only: captures the chord, A applies only after a release, B only with a chord', async () => {
    const { page } = await openChordRecorder({
      replies: { poll_controller_capture: { connected: false, binding: null }, set_controller_summon_binding: savedRecord('menu+left-bumper') },
    });
    await pressPad(page, [1]);
    await tick(page, 64);
    assert.notEqual(await page.$('.controller-recorder'), null);
    await pressPad(page, [9, 4, 13]);
    await tick(page);
    assert.equal(await captured(page), 'OPTIONS / MENU + D-PAD DOWN');
    await pressPad(page, [9, 13, 0]);
    await tick(page, 64);
    assert.deepEqual(await summonSaves(page), []);
    await neutralPad(page);
    await tick(page);
    await pressPad(page, [0]);
    await tick(page);
    assert.deepEqual(await summonSaves(page), ['menu+dpad-down']);
    // The record answered another chord, so the save fails and the dialog stays.
    await page.waitForSelector('.recorder-error');
    assert.equal(
      await page.textContent('.recorder-error'),
      'Could not save that controller shortcut: Error: Windows saved a different controller chord than the one selected.',
    );
    await pressPad(page, [1]);
    await tick(page);
    await page.waitForSelector('.controller-recorder', { state: 'detached' });
    assert.deepEqual(await captureFlags(page), [true, false]);
    await page.close();
  });

  it('a list pick sticks; two quick A presses send one save; closing during the save does not cancel it', async () => {
    const { page, errors } = await openChordRecorder({
      replies: { poll_controller_capture: { connected: true, binding: 'menu+view' }, set_controller_summon_binding: { hold: true }, controller_diagnostics: null },
    });
    await setPad(page, { connected: true, buttons: [] });
    await page.click('button:has-text("OPTIONS / MENU + R3")');
    await tick(page, 96);
    assert.equal(await captured(page), 'OPTIONS / MENU + R3');
    assert.equal(await page.getAttribute('button:has-text("OPTIONS / MENU + R3")', 'aria-pressed'), 'true');
    for (const buttons of [[0], [], [0], []]) {
      await pressPad(page, buttons);
      await tick(page);
    }
    assert.deepEqual(await summonSaves(page), ['menu+right-stick']);
    assert.equal(await page.textContent('.modal-actions .button.primary'), 'Saving…');
    await page.click('[aria-label="Close controller shortcut recorder"]');
    await page.waitForSelector('.controller-recorder', { state: 'detached' });
    await page.evaluate((record) => window.__fakeShell.release('set_controller_summon_binding', record), savedRecord('menu+right-stick'));
    await page.waitForSelector('.toast:has-text("Controller shortcut active")');
    assert.deepEqual(await captureFlags(page), [true, false]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('keyboard only: a chord from the list by Tab and Enter, then Apply', async () => {
    const { page, errors } = await openChordRecorder({
      replies: { poll_controller_capture: { connected: false, binding: null }, set_controller_summon_binding: savedRecord('menu+dpad-left') },
    });
    let focused = '';
    for (let step = 0; step < 40 && focused !== 'OPTIONS / MENU + D-PAD LEFT'; step += 1) {
      await page.keyboard.press('Tab');
      focused = await activeText(page);
    }
    assert.equal(focused, 'OPTIONS / MENU + D-PAD LEFT');
    await page.keyboard.press('Enter');
    assert.equal(await captured(page), 'OPTIONS / MENU + D-PAD LEFT');
    for (let step = 0; step < 20 && focused !== 'Apply shortcut'; step += 1) {
      await page.keyboard.press('Tab');
      focused = await activeText(page);
    }
    await page.keyboard.press('Space');
    await page.waitForSelector('.controller-recorder', { state: 'detached' });
    assert.deepEqual(await summonSaves(page), ['menu+dpad-left']);
    await page.waitForSelector('.toast:has-text("Controller shortcut active")');
    assert.deepEqual(errors, []);
    await page.close();
  });
});

const counter = (page) => page.textContent('.step-counter');

describe('tutorial', () => {
  it('a first run shows it over the tessal view; Back leaves it; keyboard alone finishes it into the orbit', async () => {
    const { page, errors } = await openWithShell(browser.context, base, { settings: { tutorialSeen: false, reducedMotion: true } });
    await page.waitForSelector('.tutorial-modal');
    assert.equal(await counter(page), '01 / 04');
    assert.notEqual(await page.$('.tessal-screen, .tessal-view, main'), null);
    assert.deepEqual(await page.$$eval('.tutorial-actions > *', (nodes) => nodes.map((node) => node.tagName + node.textContent.trim())), [
      'SPAN',
      'BUTTONContinue',
    ]);
    await page.click('.header-back-button');
    await page.keyboard.press('Escape');
    await settled(page, 50);
    assert.equal(await counter(page), '01 / 04');
    assert.equal((await calls(page, 'set_window_mode')).length, 0);

    await page.focus('.tutorial-actions .button.primary');
    for (const expected of ['02 / 04', '03 / 04', '04 / 04']) {
      await page.keyboard.press('Enter');
      assert.equal(await counter(page), expected);
    }
    assert.equal(await page.$$eval('.tutorial-progress i.active', (bars) => bars.length), 4);
    assert.equal(await activeText(page), 'Open the Orbit');
    await page.keyboard.press('Space');
    await page.waitForSelector('.tutorial-modal', { state: 'detached' });
    // The request follows the switch's blank frame, a few animation frames later.
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'set_window_mode'));
    assert.deepEqual(await calls(page, 'set_window_mode'), [{ mode: 'orbit' }]);
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.args?.settings?.tutorialSeen === true));
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('starts again at step 1 after the panel shell was left', async () => {
    const { page } = await openWithShell(browser.context, base, { settings: { tutorialSeen: false, reducedMotion: true } });
    await page.click('text=Continue');
    await page.click('text=Continue');
    assert.equal(await counter(page), '03 / 04');
    assert.equal(await page.$$eval('.tutorial-input-row kbd', (caps) => caps.length), 3);
    await emit(page, 'window-mode', 'orbit');
    await page.waitForSelector('.tutorial-modal', { state: 'detached' });
    await emit(page, 'window-mode', 'panel');
    await page.waitForSelector('.tutorial-modal');
    assert.equal(await counter(page), '01 / 04');
    await page.close();
  });

  it('a replay from "Replay tutorial" has "Close", which changes nothing else', async () => {
    const { page } = await openSettings('about');
    await page.click('button:has-text("Replay tutorial")');
    await page.waitForSelector('.tutorial-modal');
    const modes = (await calls(page, 'set_window_mode')).length;
    await page.click('.tutorial-actions button:has-text("Close")');
    await page.waitForSelector('.tutorial-modal', { state: 'detached' });
    assert.equal(await page.$eval('.settings-tabs button.active', (tab) => tab.textContent.trim()), 'About & Updates');
    assert.equal((await calls(page, 'set_window_mode')).length, modes);
    await page.close();
  });
});

describe('an open dialog keeps the keyboard focus', () => {
  const inTessal = () => openIn({ context: browser.context, base }, 'tessal', { gamepad: false });
  const clicking = (open, selector) => async () => {
    const opened = await open();
    await opened.page.click(selector);
    return opened;
  };
  // The dialog, how it opens, and whether Tab moves the focus in it (the shortcut recorder takes
  // Tab as a key of the combination).
  const dialogs = [
    ['the first-run tutorial', '.tutorial-modal', () => openWithShell(browser.context, base, { settings: { tutorialSeen: false, reducedMotion: true } }), true],
    ['Quick Actions', '.quick-modal', clicking(inTessal, '.quick-action-button'), true],
    ['the Advanced View guide', '.advanced-guide', clicking(inTessal, '.advanced-help-button'), true],
    ['the shortcut recorder', '.hotkey-modal', () => openBinder(), false],
    ['the chord recorder', '.controller-recorder', clicking(() => openSettings('audio'), 'button:has-text("Bind controller")'), true],
    ['the workspace builder', '.workspace-builder', async () => {
      const opened = await openIn({ context: browser.context, base }, 'panel', { gamepad: false });
      await opened.page.click('.sidebar nav button[aria-label="Workspaces"]');
      await opened.page.click('text=New workspace');
      return opened;
    }, true],
  ];
  for (const [name, selector, open, tabMoves] of dialogs) {
    it(`${name}: Tab and Shift+Tab cycle its own controls; nothing behind it takes the focus`, async () => {
      const { page, errors } = await open();
      await page.waitForSelector(selector);
      const stops = await page.$$eval(`${selector} :is(button, input):not(:disabled)`, (nodes) => nodes.length);
      const where = () =>
        page.evaluate((dialog) => {
          const active = document.activeElement;
          if (!active || active === document.body) return 'nothing';
          const text = active.getAttribute('aria-label') ?? active.getAttribute('placeholder') ?? active.textContent.trim();
          return active.closest(dialog) ? text : `behind: ${text}`;
        }, selector);
      for (const key of ['Tab', 'Shift+Tab']) {
        const seen = [];
        for (let press = 0; press < stops + 2; press += 1) {
          await page.keyboard.press(key);
          seen.push(await where());
        }
        assert.deepEqual(seen.filter((place) => place.startsWith('behind')), [], `${key}: ${seen.join(' | ')}`);
        if (tabMoves) assert.equal(new Set(seen).size, stops, `${key} reaches each of its ${stops} controls: ${seen.join(' | ')}`);
      }
      // A control behind it that is handed the focus (by a click or a script) gives it back.
      for (const behind of ['.header-back-button', '.sidebar nav button', '.collection-screen button']) {
        await page.$eval(behind, (node) => node.focus()).catch(() => {});
        assert.ok(!(await where()).startsWith('behind'), `${behind}: ${await where()}`);
      }
      await page.keyboard.press('Escape');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

// Written to test-results/ for a person to look at; tests/screenshots/ keeps a reviewed copy.
describe('screenshots', () => {
  const shot = (page, name) => page.screenshot({ path: join(resultsDir, `${name}.png`), animations: 'disabled' });

  it('both recorders with an error, tutorial steps 1 and 4', async () => {
    const binder = await openBinder({ replies: { apply_hotkey: { fail: 'Ctrl+Alt+K is already registered by another application.' } } });
    await binder.page.keyboard.press('Control+Alt+K');
    await binder.page.click('text=Apply shortcut');
    await binder.page.waitForSelector('[role="alert"]');
    await shot(binder.page, 'hotkey-recorder-error');
    await binder.page.close();

    const chord = await openChordRecorder({ replies: { poll_controller_capture: { connected: true, binding: null }, set_controller_summon_binding: { fail: 'Settings are temporarily unavailable.' } } });
    await chord.page.click('button:has-text("OPTIONS / MENU + R1 / RB")');
    await chord.page.click('text=Apply shortcut');
    await chord.page.waitForSelector('.recorder-error');
    await shot(chord.page, 'chord-recorder-error');
    await chord.page.close();

    const { page } = await openWithShell(browser.context, base, { settings: { tutorialSeen: false, reducedMotion: true } });
    await page.waitForSelector('.tutorial-modal');
    await shot(page, 'tutorial-step-1');
    for (let step = 0; step < 3; step += 1) await page.click('text=Continue');
    await shot(page, 'tutorial-step-4');
    await page.close();
  });
});
