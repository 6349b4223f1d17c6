// Keyboard access in Chromium against the production build: the recorder finished by keys alone,
// the tessal view's keys leaving focused controls alone, focus given back when a dialog closes,
// what lies behind a dialog made inert, focus rings nothing clips, and radio groups on arrows.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { base, browser, calls, withBrowser } from './frameHarness.mjs';
import { focused, openIn, selectedCard } from './inputHarness.mjs';

withBrowser();

const open = (where, options) => openIn({ context: browser.context, base }, where, options);
const sidebar = (page, label) => page.click(`nav[data-controller-group="main-navigation"] button[aria-label="${label}"]`);
const inDialog = (page, selector) => page.evaluate((s) => document.querySelector(s)?.contains(document.activeElement) === true, selector);

/** Presses `key` until the focused element's label is `label`; fails after `limit` presses. */
async function keyTo(page, key, label, limit = 40) {
  for (let i = 0; i < limit; i += 1) {
    if ((await focused(page))?.trim() === label) return;
    await page.keyboard.press(key);
  }
  assert.equal((await focused(page))?.trim(), label, `${key} did not reach ${label}`);
}

describe('the shortcut recorder by keys alone', () => {
  it('takes the focus, moves between its controls on Tab and Shift+Tab, and applies on Enter', async () => {
    const { page, errors } = await open('tessal', { replies: { apply_hotkey: { shortcut: 'Ctrl+Alt+J', registered: true, message: 'Registered.' } } });
    await sidebar(page, 'Settings');
    await page.focus('button:has-text("Bind shortcut")');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.hotkey-modal');
    await page.waitForFunction(() => document.querySelector('.hotkey-modal')?.contains(document.activeElement));
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'Close hotkey recorder');
    await page.keyboard.press('Shift+Tab');
    assert.match(await focused(page), /Reset default/);
    assert.doesNotMatch(await page.textContent('.hotkey-capture strong'), /Tab/, 'Tab is no shortcut');
    await page.keyboard.press('Control+Alt+KeyJ');
    assert.equal(await page.textContent('.hotkey-capture strong'), 'Ctrl+Alt+J');
    await keyTo(page, 'Tab', 'Apply shortcut');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.querySelector('.hotkey-modal'));
    assert.deepEqual(await calls(page, 'apply_hotkey'), [{ shortcut: 'Ctrl+Alt+J' }]);
    assert.equal((await focused(page))?.trim(), 'Bind shortcut', 'the focus is back on the opener');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('Enter on a focused button presses it; with nothing valid captured Enter applies nothing', async () => {
    const { page } = await open('tessal');
    await sidebar(page, 'Settings');
    await page.click('button:has-text("Bind shortcut")');
    await page.waitForSelector('.hotkey-modal');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('.inline-error'), 'Include at least one modifier key.');
    await keyTo(page, 'Tab', 'Close hotkey recorder');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.querySelector('.hotkey-modal'));
    await page.close();
  });
});

describe('the tessal view with a focused control', () => {
  it('Enter and Space act on the focused control, not on the selected window', async () => {
    const { page } = await open('tessal');
    const first = await selectedCard(page);
    await page.focus('.advanced-help-button');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.advanced-guide');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.advanced-guide'));
    assert.equal(await focused(page), 'How to use', 'the guide gives the focus back');
    await page.keyboard.press('Space');
    await page.waitForSelector('.advanced-guide');
    await page.keyboard.press('Escape');
    await page.focus('nav[data-controller-group="main-navigation"] button[aria-label="Tessal"]');
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await calls(page, 'activate_window'), []);
    assert.equal(await page.$eval('input[aria-label="Search open windows"]', (node) => node.value), '');
    assert.equal(await selectedCard(page), first);
    await page.close();
  });

  it('Shift+Tab from the selected card reaches the filters, Refresh, How to use, the keyboard button, the sidebar and the title bar in order', async () => {
    const { page } = await open('tessal');
    await page.focus('.tessal-card-position.selected');
    const seen = [];
    for (let i = 0; i < 16; i += 1) {
      await page.keyboard.press('Shift+Tab');
      seen.push(await page.evaluate(() => {
        const element = document.activeElement;
        if (element.closest('.filter-row')) return 'filters';
        if (element.closest('.titlebar')) return 'title bar';
        if (element.closest('.sidebar')) return 'sidebar';
        return element.getAttribute('aria-label') ?? element.textContent.trim();
      }));
    }
    const order = seen.filter((name, index) => name !== seen[index - 1]);
    assert.deepEqual(order.slice(0, 7), ['filters', 'Refresh open windows', 'How to use', 'Open on-screen keyboard', 'Search open windows', 'sidebar', 'title bar']);
    // On a card the view's keys work: the arrows step and the focus follows the selection.
    await page.focus('.tessal-card-position.selected');
    await page.keyboard.press('ArrowRight');
    assert.ok(await page.evaluate(() => document.activeElement?.matches('.tessal-card-position.selected')));
    await page.close();
  });

  it('the card holds no nested control and its button is named by its visible text', async () => {
    const { page } = await open('tessal');
    const card = await page.$eval('.tessal-card-position.selected', (node) => ({ role: node.getAttribute('role'), button: node.querySelector('.card-open-button').getAttribute('aria-label') }));
    assert.equal(card.role, null);
    assert.match(card.button.toUpperCase(), /^OPEN \/ SWITCH/);
    await page.close();
  });
});

describe('dialogs give the focus back and close alone', () => {
  it('the on-screen keyboard and Quick Actions return the focus; the orbit and the panel behind them are inert', async () => {
    const { page } = await open('tessal');
    await page.focus('.controller-keyboard-button');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.controller-keyboard');
    assert.ok(await page.$eval('.app-shell main', (node) => node.inert), 'the view behind the keyboard is inert');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.controller-keyboard'));
    assert.equal(await focused(page), 'Open on-screen keyboard');
    await page.focus('.quick-action-button');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.quick-modal');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.quick-modal'));
    assert.match(await focused(page), /Quick Actions/);
    await page.close();

    const orbit = await open('orbit');
    await orbit.page.keyboard.press('q');
    await orbit.page.keyboard.press('d');
    await orbit.page.keyboard.press('x');
    await orbit.page.waitForSelector('.quick-modal');
    assert.ok(await orbit.page.$eval('.launcher-host', (node) => node.inert), 'the launcher behind Quick Actions is inert');
    await orbit.page.keyboard.press('Escape');
    await orbit.page.waitForFunction(() => !document.querySelector('.quick-modal'));
    assert.equal(await orbit.page.$eval('.launcher-host', (node) => node.inert), false);
    await orbit.page.close();
  });

  it('Escape in the workspace builder closes the builder and leaves the screen; the focus goes back to New workspace', async () => {
    const { page } = await open('panel');
    await sidebar(page, 'Workspaces');
    await page.focus('button:has-text("New workspace")');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.workspace-builder');
    assert.ok(await inDialog(page, '.workspace-builder'));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.workspace-builder'));
    assert.match(await page.textContent('.titlebar'), /WORKSPACES/i);
    assert.equal((await focused(page))?.trim(), 'New workspace');
    await page.close();
  });
});

describe('focus that can be seen', () => {
  /** Whether the focused element's outline lies wholly inside every ancestor that clips. */
  const ringUnclipped = (page) =>
    page.evaluate(() => {
      const element = document.activeElement;
      const style = getComputedStyle(element);
      const grow = Number.parseFloat(style.outlineOffset) + Number.parseFloat(style.outlineWidth);
      const box = element.getBoundingClientRect();
      for (let at = element.parentElement; at; at = at.parentElement) {
        const clip = getComputedStyle(at);
        if (clip.overflowX === 'visible' && clip.overflowY === 'visible') continue;
        const inner = at.getBoundingClientRect();
        if (box.left - grow < inner.left || box.right + grow > inner.right || box.top - grow < inner.top || box.bottom + grow > inner.bottom) return false;
      }
      return style.outlineStyle !== 'none';
    });

  it('the settings switch rows and the builder checkbox rows show an unclipped ring', async () => {
    const { page } = await open('panel');
    await sidebar(page, 'Settings');
    await page.focus('.zorvane-toggle');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    assert.ok(await ringUnclipped(page), 'switch row');
    await sidebar(page, 'Workspaces');
    await page.click('button:has-text("New workspace")');
    await page.focus('.workspace-picker button');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    assert.ok(await ringUnclipped(page), 'checkbox row');
    await page.close();
  });
});

describe('settings radio groups', () => {
  it('move and choose with the arrow keys; only the chosen radio is a Tab stop', async () => {
    const { page } = await open('tessal');
    await sidebar(page, 'Settings');
    const group = '.segments[aria-label="Dock edge"]';
    await page.focus(`${group} [aria-checked="true"]`);
    const before = await page.$eval(`${group} [aria-checked="true"]`, (node) => node.textContent);
    await page.keyboard.press('ArrowRight');
    const after = await page.$eval(`${group} [aria-checked="true"]`, (node) => node.textContent);
    assert.notEqual(after, before);
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-checked')), 'true');
    assert.equal(await page.$$eval(`${group} [role="radio"]`, (nodes) => nodes.filter((node) => node.tabIndex === 0).length), 1);
    await page.close();
  });
});
