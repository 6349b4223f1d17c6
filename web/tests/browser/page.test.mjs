import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { base, browser, server, withBrowser } from './frameHarness.mjs';
import { installFakeShell } from './fakeShellScript.mjs';

const storageKey = 'zorvane-dev-settings';

withBrowser();

/** A page that fails the test on any script error or console error. */
async function openPage() {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
  });
  return { page, errors };
}

/** Which root the page draws: the launcher root, the panel shell (with its mode) or the parked host. */
const frameRoot = (page) =>
  page.locator('#root > *').first().evaluate((element) => {
    const classes = element.classList;
    if (classes.contains('background-controller-host')) return 'parked';
    if (classes.contains('orbital-root')) return 'orbit';
    const mode = [...classes].find((name) => name.startsWith('window-mode-'));
    return mode ? mode.replace('window-mode-', '') : element.className;
  });

const storedRecord = (page) => page.evaluate((key) => window.localStorage.getItem(key), storageKey);

async function loaded(page) {
  await page.waitForSelector('#root > *', { state: 'attached' });
  await page.waitForFunction(() => document.querySelector('.loading-gate') === null);
  // The debounced save runs 220 ms after the load.
  await page.waitForTimeout(400);
}

describe('design preview in Chromium', () => {
  it('loads the production build without page errors and reports its first render', async () => {
    const { page, errors } = await openPage();
    await page.addInitScript(() => {
      const observer = new MutationObserver(() => {
        if (document.getElementById('root')?.firstElementChild) {
          window.__firstRenderMs = performance.now();
          observer.disconnect();
        }
      });
      observer.observe(document, { childList: true, subtree: true });
    });
    await page.goto(server.url);
    await loaded(page);
    const firstRenderMs = await page.evaluate(() => window.__firstRenderMs);
    assert.ok(Number.isFinite(firstRenderMs) && firstRenderMs > 0, `no first render was seen: ${firstRenderMs}`);
    console.log(`first render after navigation: ${firstRenderMs.toFixed(1)} ms`);
    assert.equal(await frameRoot(page), 'panel');
    assert.equal(await page.title(), 'Zorvane');
    const logo = await page.request.get(`${server.url}/branding/zorvane-logo.png`);
    assert.equal(logo.headers()['content-type'], 'image/png');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('saves the loaded record once and keeps a saved record across reloads', async () => {
    const { page, errors } = await openPage();
    await page.goto(server.url);
    await loaded(page);
    const defaults = JSON.parse(await storedRecord(page));
    assert.equal(defaults.version, 4);
    assert.equal(defaults.tutorialSeen, false);

    const record = { ...defaults, tutorialSeen: true, theme: 'reactor', favoriteApps: ['C:\\Apps\\Code.exe'] };
    await page.evaluate(([key, text]) => window.localStorage.setItem(key, text), [storageKey, JSON.stringify(record)]);
    for (let reload = 0; reload < 2; reload++) {
      await page.reload();
      await loaded(page);
      assert.equal(await frameRoot(page), 'orbit');
      assert.deepEqual(JSON.parse(await storedRecord(page)), record);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('leaves a damaged record untouched and runs on with the defaults', async () => {
    const { page, errors } = await openPage();
    await page.goto(server.url);
    await page.evaluate((key) => window.localStorage.setItem(key, '{not json'), storageKey);
    await page.reload();
    await loaded(page);
    assert.equal(await storedRecord(page), '{not json');
    assert.equal(await frameRoot(page), 'orbit');
    assert.deepEqual(errors, []);
    await page.evaluate((key) => window.localStorage.removeItem(key), storageKey);
    await page.close();
  });
});

describe('inside a shell bridge', () => {
  it('completes the handshake and follows the native mode', async () => {
    const { page, errors } = await openPage();
    await page.addInitScript(installFakeShell);
    await page.goto(`${server.url}/`);
    await page.evaluate(() => (window.name = JSON.stringify({ tutorialSeen: true })));
    await page.reload();
    await page.waitForFunction(() => window.__zorvaneTest.calls.some((call) => call.command === 'frontend_ready'));
    const commands = await page.evaluate(() => window.__zorvaneTest.calls.map((call) => call.command));
    assert.deepEqual(commands.slice(0, 4), ['get_settings', 'get_monitors', 'get_updater_status', 'get_quick_access']);
    assert.equal(commands.filter((command) => command === 'event.listen').length, 9);
    assert.equal(commands.filter((command) => command === 'frontend_ready').length, 1);
    assert.equal(await frameRoot(page), 'parked');

    await page.evaluate(() => window.__zorvaneTest.emit('navigate', 'settings'));
    await page.waitForSelector('#root > .app-shell.window-mode-panel', { state: 'attached' });
    await page.evaluate(() => window.__zorvaneTest.emit('tessal-hidden', null));
    await page.waitForSelector('#root > .background-controller-host', { state: 'attached' });
    assert.deepEqual(errors, []);
    await page.close();
  });
});
