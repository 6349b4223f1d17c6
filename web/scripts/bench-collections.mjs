// Prints how fast the collection screens and the chord recorder answer in Chromium against the
// production build: Favorites with 500 favourites and 500 hidden apps, and the workspace builder
// with 500 windows, from the click to the next frame (medians of 10); and how many
// "poll_controller_capture" requests the chord recorder sends per second with an instant answer.
// Run after `npm run build`: node scripts/bench-collections.mjs
import { join } from 'node:path';
import { launchChromium } from '../tests/browser/chromium.mjs';
import { emit, openWithShell } from '../tests/browser/frameHarness.mjs';
import { serveDist } from '../tests/browser/staticServer.mjs';

const count = 500;
const windows = Array.from({ length: count }, (_, index) => ({
  hwnd: String(1000 + index),
  title: `Window ${index}`,
  executable: `app${index}.exe`,
  processPath: `C:\\Apps\\app${index}.exe`,
  processId: 1000 + index,
  monitorId: 'DISPLAY1',
  monitorName: 'Display 1',
  monitorIndex: 0,
  minimized: false,
  maximized: false,
  iconDataUrl: null,
  zOrder: index,
}));
const settings = {
  reducedMotion: true,
  favoriteApps: Array.from({ length: count }, (_, index) => `C:\\Apps\\app${index}.exe`),
  hiddenApps: Array.from({ length: count }, (_, index) => `C:\\Hidden\\tool${index}.exe`),
};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length / 2;
  return ((sorted[Math.floor(middle - 0.5)] + sorted[Math.ceil(middle - 0.5)]) / 2).toFixed(1);
};

/** Clicks the element and resolves with the time until `mark` is in the document and drawn. */
const clickToFrame = (page, selector, mark) =>
  page.evaluate(
    ([target, expected]) =>
      new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (!document.querySelector(expected)) return;
          observer.disconnect();
          requestAnimationFrame(() => resolve(performance.now() - start));
        });
        observer.observe(document.body, { childList: true, subtree: true });
        const start = performance.now();
        document.querySelector(target).click();
      }),
    [selector, mark],
  );

const server = await serveDist(join(import.meta.dirname, '..', 'dist'));
const browser = await launchChromium();
try {
  const { page } = await openWithShell(browser.context, `${server.url}/`, {
    settings,
    replies: { list_windows: { windows, fortniteRunning: false, enumerationMs: 1 }, poll_controller_capture: { connected: true, binding: null } },
  });
  await emit(page, 'window-mode', 'tessal');
  await page.waitForSelector('.app-shell');
  await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'list_windows'));
  await emit(page, 'window-mode', 'panel');

  const favorites = [];
  const builder = [];
  let cards = 0;
  for (let run = 0; run < 10; run += 1) {
    favorites.push(await clickToFrame(page, '.sidebar nav button[aria-label="Favorites"]', '.favorite-card'));
    await clickToFrame(page, '.sidebar nav button[aria-label="Workspaces"]', '#workspaces-heading');
    const open = await page.$$eval('button', (buttons) => buttons.findIndex((button) => button.textContent.trim() === 'New workspace'));
    await page.evaluate((index) => document.querySelectorAll('button')[index].setAttribute('data-bench-new', ''), open);
    builder.push(await clickToFrame(page, '[data-bench-new]', '.workspace-picker button'));
    cards = await page.evaluate(() => document.querySelectorAll('.workspace-picker button').length);
    await page.click('.workspace-builder button:has-text("Cancel")');
  }
  console.log(`Favorites, ${count} favourites and ${count} hidden apps: click to the next frame, median ${median(favorites)} ms (10 runs)`);
  console.log(`workspace builder, ${count} windows (${cards} listed): click to the next frame, median ${median(builder)} ms (10 runs)`);

  await emit(page, 'navigate', 'settings');
  await page.click('.settings-tabs button:has-text("Audio & Controller")');
  await page.click('button:has-text("Bind controller")');
  await page.waitForSelector('.controller-recorder');
  const before = await page.evaluate(() => window.__fakeShell.calls.filter((call) => call.command === 'poll_controller_capture').length);
  const started = Date.now();
  await page.waitForTimeout(3000);
  const polls = (await page.evaluate(() => window.__fakeShell.calls.filter((call) => call.command === 'poll_controller_capture').length)) - before;
  console.log(`chord recorder with an instant answer: ${(polls / ((Date.now() - started) / 1000)).toFixed(1)} poll_controller_capture requests per second`);
} finally {
  await browser.close();
  await server.close();
}
