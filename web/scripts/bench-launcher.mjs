// Prints how fast the launcher opens in Chromium against the production build: from the
// "tessal-open" event to the first frame painted with its tiles (median and p90 of 20), in the
// 520 × 520 orbit window. Run after `npm run build`: node scripts/bench-launcher.mjs
import { join } from 'node:path';
import { launchChromium } from '../tests/browser/chromium.mjs';
import { emit, openWithShell } from '../tests/browser/frameHarness.mjs';
import { serveDist } from '../tests/browser/staticServer.mjs';

const entry = (i) => ({
  hwnd: String(100 + i),
  title: `Window ${i}`,
  executable: `app${i}.exe`,
  processPath: `C:\\Apps\\app${i}.exe`,
  processId: 100 + i,
  monitorId: 'DISPLAY1',
  monitorName: 'Display 1',
  monitorIndex: 0,
  minimized: false,
  maximized: false,
  iconDataUrl: null,
  zOrder: i,
});

const server = await serveDist(join(import.meta.dirname, '..', 'dist'));
const browser = await launchChromium();
try {
  const { page } = await openWithShell(browser.context, `${server.url}/`, {
    viewport: { width: 520, height: 520 },
    replies: { list_windows: { windows: Array.from({ length: 12 }, (_, i) => entry(i)), fortniteRunning: false, enumerationMs: 1 } },
  });
  await emit(page, 'dock-compact');
  await page.waitForSelector('.zorvane-trigger');
  const times = [];
  for (let run = 0; run < 20; run += 1) {
    times.push(
      await page.evaluate(
        () =>
          new Promise((resolve) => {
            const started = performance.now();
            window.__fakeShell.emit('tessal-open');
            // The frame after the one whose rendering put the tiles in is the first painted with them.
            const check = () => {
              if (document.querySelectorAll('.radial-item').length === 0) return requestAnimationFrame(check);
              requestAnimationFrame(() => resolve(performance.now() - started));
            };
            requestAnimationFrame(check);
          }),
      ),
    );
    await emit(page, 'dock-compact');
    await page.waitForSelector('.zorvane-trigger');
    await page.waitForTimeout(100);
  }
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  console.log(`tessal-open to the first frame with tiles, 20 opens: median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, min ${sorted[0].toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`);
} finally {
  await browser.close();
  await server.close();
}
