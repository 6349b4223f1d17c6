// axe-core's WCAG 2.1 A and AA rules over the places the suite reaches: no serious or critical
// violation.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';
import { base, browser, withBrowser } from './frameHarness.mjs';
import { openIn } from './inputHarness.mjs';

withBrowser();

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const open = (where, options) => openIn({ context: browser.context, base }, where, options);

// Left to a later check: colour contrast is measured from pixels in contrast.test.mjs, where the
// glows, gradients and transparency are as painted; axe reads declared colours and reports most
// texts over them as unknown or wrong.
const laterRules = { 'color-contrast': { enabled: false } };

async function violations(page, rules = laterRules) {
  await page.addScriptTag({ content: axeSource });
  return page.evaluate(async (rules) => {
    const result = await window.axe.run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] }, rules });
    return result.violations
      .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
      .map((violation) => `${violation.id}: ${violation.nodes.slice(0, 3).map((node) => node.target.join(' ')).join(', ')}`);
  }, rules);
}

const sidebar = (label) => (page) => page.click(`nav[data-controller-group="main-navigation"] button[aria-label="${label}"]`);
const states = [
  ['the trigger', 'compact'],
  ['the orbit', 'orbit'],
  ['the orbit open apps with Quick Actions', 'orbit', async (page) => { await page.keyboard.press('q'); await page.keyboard.press('d'); await page.keyboard.press('x'); await page.waitForSelector('.quick-modal'); }],
  ['the tessal view', 'tessal'],
  ['the guide', 'tessal', async (page) => { await page.click('.advanced-help-button'); await page.waitForSelector('.advanced-guide'); }],
  ['the on-screen keyboard', 'tessal', async (page) => { await page.click('.controller-keyboard-button'); await page.waitForSelector('.controller-keyboard'); }],
  ['Quick Actions', 'tessal', async (page) => { await page.click('.quick-action-button'); await page.waitForSelector('.quick-modal'); }],
  ['Favorites', 'panel'],
  ['the workspace builder', 'panel', async (page) => { await sidebar('Workspaces')(page); await page.click('button:has-text("New workspace")'); }],
  ...['General & Input', 'Appearance', 'Audio & Controller', 'Fortnite Mode', 'About & Updates'].map((tab) => [
    `the settings tab ${tab}`,
    'tessal',
    async (page) => { await sidebar('Settings')(page); await page.click(`.settings-tabs button:has-text("${tab}")`); },
  ]),
  ['the shortcut recorder', 'tessal', async (page) => { await sidebar('Settings')(page); await page.click('button:has-text("Bind shortcut")'); await page.waitForSelector('.hotkey-modal'); }],
];

// The rules read the page's structure, names and states, which the theme and high contrast leave
// as they are, so one theme with high contrast on stands for all.
describe('axe-core, WCAG 2.1 A and AA', () => {
  it('finds no serious or critical violation in any place the suite reaches', async () => {
    const found = [];
    for (const [name, where, go] of states) {
      const { page } = await open(where, { settings: { highContrast: true } });
      await go?.(page);
      for (const violation of await violations(page)) found.push(`${name}: ${violation}`);
      await page.close();
    }
    assert.deepEqual(found, []);
  });
});
