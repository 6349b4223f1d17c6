// The look frozen at fixed animation times: the orbit with its open windows, the collapsed trigger
// and the tessal view, each animation held at the same moment, against reference pictures kept in
// tests/look/. A change to how the look is drawn (which layers, which properties animate) must keep
// these frames. ZORVANE_LOOK_UPDATE=1 writes the references afresh instead of comparing.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { base, browser, desktopWindow, emit, openWithShell, withBrowser } from './frameHarness.mjs';
import { decodePng } from './screenshots.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results', 'look');
const referenceDir = join(webDir, 'tests', 'look');
const update = process.env.ZORVANE_LOOK_UPDATE === '1';

// A pixel matches when no channel is off by more than `channelTolerance`; a frame matches when at
// most `pixelShare` of its pixels do not (anti-aliasing of layer edges may move by a level or two).
const channelTolerance = 12;
const pixelShare = 0.004;
// The start of every animation, a quarter and half of the focus pulse (1.15 s), and half the
// halos' breath (4.6 s).
const frameTimes = [0, 287, 575, 2300];

withBrowser({ resultsDir });

const windows = {
  windows: ['Notes', 'Browser', 'Mail', 'Music', 'Terminal'].map((title, i) => desktopWindow(String(101 + i), title, `${title.toLowerCase()}.exe`)),
  fortniteRunning: false,
  enumerationMs: 1,
};

const scenes = {
  orbit: {
    viewport: { width: 520, height: 520 },
    async show(page) {
      await emit(page, 'tessal-open');
      await page.waitForSelector('.radial-launcher');
      await page.waitForFunction(() => document.querySelectorAll('.radial-item').length > 0 && !document.querySelector('.loading-gate'));
    },
  },
  trigger: {
    viewport: { width: 56, height: 56 },
    async show(page) {
      await emit(page, 'dock-compact');
      await page.waitForSelector('.zorvane-trigger');
    },
  },
  tessal: {
    viewport: { width: 1280, height: 800 },
    async show(page) {
      await emit(page, 'window-mode', 'tessal');
      await page.waitForSelector('.tessal-screen');
      await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 5);
    },
  },
};

/**
 * Every endless animation of the page held at `time` ms from its start, every other one finished.
 * The wheel's turn stands at its start in every frame, so the frames show the pulse and the halos
 * over the same places of the tiles.
 */
const holdAt = (page, time) =>
  page.evaluate((t) => {
    for (const animation of document.getAnimations()) {
      if (animation.effect?.getComputedTiming().iterations !== Infinity) {
        animation.finish();
        continue;
      }
      animation.pause();
      animation.currentTime = animation.animationName === 'radial-turn' ? 0 : t;
    }
  }, time);

function compare(actual, expected) {
  assert.deepEqual([actual.width, actual.height], [expected.width, expected.height], 'the frame changed size');
  let off = 0;
  let worst = 0;
  for (let i = 0; i < actual.width * actual.height; ++i) {
    let largest = 0;
    for (let c = 0; c < 3; ++c) largest = Math.max(largest, Math.abs(actual.data[i * actual.channels + c] - expected.data[i * expected.channels + c]));
    worst = Math.max(worst, largest);
    if (largest > channelTolerance) off += 1;
  }
  return { share: off / (actual.width * actual.height), worst };
}

describe('the look at fixed animation times', () => {
  for (const [name, scene] of Object.entries(scenes)) {
    it(`${name}: frames at ${frameTimes.join(', ')} ms match the references`, async () => {
      // Motion on, so the endless animations run; the page clock holds the wheel's turn and the timers.
      const { page, errors } = await openWithShell(browser.context, base, {
        settings: { reducedMotion: false },
        motion: true,
        replies: { list_windows: windows },
        viewport: scene.viewport,
        clock: true,
      });
      // The page clock stands still before the scene shows, so the wheel never turns.
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 200);
      await scene.show(page);
      await page.evaluate(() => document.fonts.ready);
      await page.waitForTimeout(300);
      const failures = [];
      for (const time of frameTimes) {
        await holdAt(page, time);
        await page.waitForTimeout(60);
        const bytes = await page.screenshot({ animations: 'allow', caret: 'initial' });
        const file = `${name}-${time}.png`;
        mkdirSync(resultsDir, { recursive: true });
        writeFileSync(join(resultsDir, file), bytes);
        const reference = join(referenceDir, file);
        if (update || !existsSync(reference)) {
          assert.ok(update, `no reference ${file}: run with ZORVANE_LOOK_UPDATE=1 on the look to keep`);
          mkdirSync(referenceDir, { recursive: true });
          writeFileSync(reference, bytes);
          continue;
        }
        const { share, worst } = compare(decodePng(bytes), decodePng(readFileSync(reference)));
        if (share > pixelShare) failures.push(`${file}: ${(share * 100).toFixed(2)}% of pixels off (largest difference ${worst})`);
      }
      assert.deepEqual(failures, []);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
