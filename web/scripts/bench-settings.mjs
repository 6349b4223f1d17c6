// Prints how fast the settings screen answers in Chromium against the production build: a tab
// click to its content on screen (median of 20), and the longest frame while 60 pointer moves drag
// a slider. Run after `npm run build`: node scripts/bench-settings.mjs
import { join } from 'node:path';
import { launchChromium } from '../tests/browser/chromium.mjs';
import { emit, openWithShell } from '../tests/browser/frameHarness.mjs';
import { serveDist } from '../tests/browser/staticServer.mjs';

const server = await serveDist(join(import.meta.dirname, '..', 'dist'));
const browser = await launchChromium();
try {
  const { page } = await openWithShell(browser.context, `${server.url}/`, {});
  await emit(page, 'navigate', 'settings');
  await page.waitForSelector('.settings-screen');

  const tabs = ['Appearance', 'Audio & Controller', 'Fortnite Mode', 'About & Updates', 'General & Input'];
  const marks = {
    'Appearance': '.theme-grid',
    'Audio & Controller': '.controller-map',
    'Fortnite Mode': '.fortnite-banner',
    'About & Updates': '.about-hero',
    'General & Input': '.hotkey-setting',
  };
  const times = [];
  for (let run = 0; run < 20; run += 1) {
    const tab = tabs[run % tabs.length];
    times.push(
      await page.evaluate(
        ([label, mark]) =>
          new Promise((resolve) => {
            const button = Array.from(document.querySelectorAll('.settings-tabs button')).find((node) => node.textContent === label);
            let start = 0;
            // The content is in the document when the observer sees it; the next frame shows it.
            const observer = new MutationObserver(() => {
              if (!document.querySelector(mark)) return;
              observer.disconnect();
              const mounted = performance.now() - start;
              requestAnimationFrame(() => resolve([mounted, performance.now() - start]));
            });
            observer.observe(document.body, { childList: true, subtree: true });
            start = performance.now();
            button.click();
          }),
        [tab, marks[tab]],
      ),
    );
  }
  const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return ((sorted[9] + sorted[10]) / 2).toFixed(1);
  };
  console.log(
    `tab click to content in the document: median ${median(times.map(([mounted]) => mounted))} ms; ` +
      `to the next frame: median ${median(times.map(([, shown]) => shown))} ms (20 clicks)`,
  );

  await page.click('.settings-tabs button:has-text("Appearance")');
  const slider = await page.waitForSelector('.range-control input');
  const box = await slider.boundingBox();
  await page.evaluate(() => {
    window.__frames = [];
    let last = performance.now();
    const tick = (now) => {
      window.__frames.push(now - last);
      last = now;
      if (!window.__stopFrames) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const savesBefore = await page.evaluate(() => window.__fakeShell.calls.filter((call) => call.command === 'save_settings').length);
  await page.mouse.move(box.x + 2, box.y + box.height / 2);
  await page.mouse.down();
  for (let step = 1; step <= 60; step += 1) {
    await page.mouse.move(box.x + 2 + ((box.width - 4) * step) / 60, box.y + box.height / 2);
  }
  await page.mouse.up();
  const frames = await page.evaluate(() => {
    window.__stopFrames = true;
    return window.__frames.slice(1);
  });
  const saves = await page.evaluate(() => window.__fakeShell.calls.filter((call) => call.command === 'save_settings').length);
  console.log(`slider drag, 60 moves: longest frame ${Math.max(...frames).toFixed(1)} ms over ${frames.length} frames; value ${await page.textContent('.range-control small')}; ${saves - savesBefore} save(s) during the drag`);
} finally {
  await browser.close();
  await server.close();
}
