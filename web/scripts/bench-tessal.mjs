// Prints how fast the tessal view answers in Chromium against the production build, with a fake
// desktop shell that answers at once: with 500 windows, a "list_windows" answer to the frame that
// shows its cards and one selection step to the frame that shows it (medians of 20); then, with
// five cards, the "sync_previews" requests of one selection change and the page-thread time of one
// live-preview sample (measuring the cards and sending). Run after `npm run build`:
//   node scripts/bench-tessal.mjs
import { join } from 'node:path';
import { launchChromium } from '../tests/browser/chromium.mjs';
import { emit, openWithShell } from '../tests/browser/frameHarness.mjs';
import { serveDist } from '../tests/browser/staticServer.mjs';

const windowsOf = (count, run) =>
  Array.from({ length: count }, (_, i) => ({
    hwnd: String(1000 + run * count + i),
    title: `Window ${i} of run ${run}`,
    executable: `app${i}.exe`,
    processPath: `C:\\Apps\\app${i}.exe`,
    processId: 100 + i,
    monitorId: 'D1',
    monitorName: 'Display 1 · Primary',
    monitorIndex: 0,
    minimized: i % 7 === 0,
    maximized: false,
    iconDataUrl: null,
    zOrder: i,
  }));
const list = (windows) => ({ windows, fortniteRunning: false, enumerationMs: 1.5 });
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length / 2;
  return (sorted.length % 2 ? sorted[Math.floor(middle)] : (sorted[middle - 1] + sorted[middle]) / 2).toFixed(2);
};

async function openView(context, base, replies) {
  const { page } = await openWithShell(context, base, { replies });
  await emit(page, 'window-mode', 'tessal');
  await page.waitForSelector('.tessal-screen');
  return page;
}

// COUNT sets the number of windows of the first two figures (500 unless given).
const count = Number(process.env.COUNT ?? 500);
const server = await serveDist(join(import.meta.dirname, '..', 'dist'));
const base = `${server.url}/`;
const browser = await launchChromium();
try {
  // 500 windows: every scan is held, then answered with a new list from the page itself.
  const page = await openView(browser.context, base, { list_windows: { hold: true } });
  const answers = [];
  for (let run = 0; run < 21; run += 1) {
    const reply = list(windowsOf(count, run));
    if (run > 0) await page.evaluate(() => document.querySelector('[aria-label="Refresh open windows"]').click());
    await page.waitForFunction(() => window.__fakeShell.calls.filter((c) => c.command === 'list_windows').length > 0);
    answers.push(
      await page.evaluate(
        (reply) =>
          new Promise((resolve) => {
            const title = reply.windows[0].title;
            const start = performance.now();
            const observer = new MutationObserver(() => {
              if (document.querySelector('.tessal-card-position.selected h2')?.textContent !== title) return;
              observer.disconnect();
              requestAnimationFrame(() => resolve(performance.now() - start));
            });
            observer.observe(document.body, { childList: true, subtree: true, characterData: true });
            window.__fakeShell.release('list_windows', reply);
          }),
        reply,
      ),
    );
  }
  const cards = await page.locator('.tessal-card-position').count();
  // The first answer also mounts the view's cards for the first time; it is left out.
  console.log(`${count} windows (${cards} cards): "list_windows" answer to the painted frame, median ${median(answers.slice(1))} ms (20 answers)`);

  const steps = [];
  for (let step = 0; step < 20; step += 1) {
    steps.push(
      await page.evaluate(
        () =>
          new Promise((resolve) => {
            const before = document.querySelector('.tessal-card-position.selected h2')?.textContent;
            const start = performance.now();
            const observer = new MutationObserver(() => {
              if (document.querySelector('.tessal-card-position.selected h2')?.textContent === before) return;
              observer.disconnect();
              requestAnimationFrame(() => resolve(performance.now() - start));
            });
            observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
            document.querySelector('.tessal-stage').dispatchEvent(new WheelEvent('wheel', { deltaY: 120, bubbles: true, cancelable: true }));
          }),
      ),
    );
    // Past the wheel's lock and its Back guard, so every notch is a step of its own.
    await page.waitForTimeout(200);
  }
  console.log(`${count} windows: one selection step (a wheel notch) to the painted frame, median ${median(steps)} ms (20 steps)`);
  await page.close();

  // Five cards and a bridge that answers at once.
  const five = await openView(browser.context, base, { list_windows: list(windowsOf(5, 0)) });
  await five.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 5);
  await five.evaluate(() => {
    window.__samples = [];
    const frame = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) =>
      frame((time) => {
        const sent = window.__fakeShell.calls.length;
        const start = performance.now();
        callback(time);
        const sample = window.__fakeShell.calls.slice(sent).some((c) => c.command === 'sync_previews');
        if (sample) window.__samples.push(performance.now() - start);
      });
  });
  const perChange = [];
  for (let change = 0; change < 10; change += 1) {
    const before = await five.evaluate(() => window.__fakeShell.calls.filter((c) => c.command === 'sync_previews').length);
    await five.click(`.selection-rail button:nth-child(${(change % 4) + 2})`);
    await five.waitForTimeout(900);
    perChange.push((await five.evaluate(() => window.__fakeShell.calls.filter((c) => c.command === 'sync_previews').length)) - before);
  }
  console.log(`five cards, instant bridge: "sync_previews" requests per selection change ${perChange.join(', ')} (median ${median(perChange)})`);
  const samples = await five.evaluate(() => window.__samples);
  console.log(`one live-preview sample (measure the cards, send three rectangles): median ${median(samples)} ms on the page thread (${samples.length} samples)`);
} finally {
  await browser.close();
  await server.close();
}
