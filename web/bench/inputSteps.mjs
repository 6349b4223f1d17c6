// Prints how long a key step and a pad step take to reach the painted frame in the tessal view
// with 500 windows (medians of 20; WINDOWS and RUNS change them), in Chromium against the
// production build:
//   npm run build && node bench/inputSteps.mjs
import { join } from 'node:path';
import { launchChromium } from '../tests/browser/chromium.mjs';
import { neutralPad, setPad } from '../tests/browser/fakeGamepad.mjs';
import { emit } from '../tests/browser/frameHarness.mjs';
import { list, openIn } from '../tests/browser/inputHarness.mjs';
import { serveDist } from '../tests/browser/staticServer.mjs';

const runs = Number(process.env.RUNS ?? 20);
const windowCount = Number(process.env.WINDOWS ?? 500);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
};

/** In the page: the time from `start` until the selection has changed and the next frame is drawn. */
function untilPainted(before) {
  return new Promise((resolve) => {
    const check = () => {
      const now = document.querySelector('.tessal-card-position.selected h2')?.textContent;
      if (now === before) return requestAnimationFrame(check);
      // The frame after the change's frame has been presented once this callback runs.
      requestAnimationFrame(() => requestAnimationFrame((at) => resolve(at)));
    };
    requestAnimationFrame(check);
  });
}

const server = await serveDist(join(import.meta.dirname, '..', 'dist'));
const browser = await launchChromium();
try {
  const { page } = await openIn({ context: browser.context, base: `${server.url}/` }, 'tessal', {
    count: windowCount,
    replies: { list_windows: list(windowCount) },
  });
  await emit(page, 'window-mode', 'tessal');
  await page.waitForFunction((count) => document.querySelectorAll('.tessal-card-position').length === count, windowCount);

  const keySteps = [];
  for (let i = 0; i < runs; i += 1) {
    keySteps.push(
      await page.evaluate(async (wait) => {
        const before = document.querySelector('.tessal-card-position.selected h2')?.textContent;
        const start = performance.now();
        document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'd', bubbles: true, cancelable: true }));
        const painted = await new Function('before', `return (${wait})(before)`)(before);
        return painted - start;
      }, untilPainted.toString()),
    );
  }

  await neutralPad(page);
  await page.waitForTimeout(100);
  const padSteps = [];
  for (let i = 0; i < runs; i += 1) {
    const step = page.evaluate(async (wait) => {
      const before = document.querySelector('.tessal-card-position.selected h2')?.textContent;
      window.__stepStart = performance.now();
      window.__fakeGamepad.set({ connected: true, buttons: [15] });
      const painted = await new Function('before', `return (${wait})(before)`)(before);
      return painted - window.__stepStart;
    }, untilPainted.toString());
    padSteps.push(await step);
    await neutralPad(page);
    await page.waitForTimeout(60);
  }
  const poll = await page.evaluate(() => {
    const reads = [];
    for (let i = 0; i < 200; i += 1) {
      const start = performance.now();
      navigator.getGamepads();
      reads.push(performance.now() - start);
    }
    return reads.sort((a, b) => a - b)[100];
  });
  await setPad(page, { connected: false });

  console.log(`tessal view, ${windowCount} windows, ${runs} runs each (ms, median / max):`);
  console.log(`  key step to painted frame  ${median(keySteps).toFixed(1)} / ${Math.max(...keySteps).toFixed(1)}`);
  console.log(`  pad step to painted frame  ${median(padSteps).toFixed(1)} / ${Math.max(...padSteps).toFixed(1)} (includes up to one 16 ms poll interval)`);
  console.log(`  one getGamepads read        ${poll.toFixed(3)}`);
} finally {
  await browser.close();
  await server.close();
}
