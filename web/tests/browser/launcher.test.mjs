// The radial launcher and the compact trigger in Chromium, against the production build with a
// fake desktop shell, in the 520 × 520 orbit window and the 48 to 72 px trigger window.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { launchChromium } from './chromium.mjs';
import { calls, emit, openWithShell } from './frameHarness.mjs';
import { serveDist } from './staticServer.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results');
const orbitViewport = { width: 520, height: 520 };

let server;
let browser;
let base;

before(async () => {
  server = await serveDist(join(webDir, 'dist'));
  base = `${server.url}/`;
  browser = await launchChromium();
  mkdirSync(resultsDir, { recursive: true });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const window = (hwnd, title, executable) => ({
  hwnd,
  title,
  executable,
  processPath: `C:\\Apps\\${executable}`,
  processId: Number(hwnd),
  monitorId: 'DISPLAY1',
  monitorName: 'Display 1',
  monitorIndex: 0,
  minimized: false,
  maximized: false,
  iconDataUrl: null,
  zOrder: Number(hwnd),
});
const windows = {
  windows: [window('101', 'Notes', 'notes.exe'), window('102', 'Browser', 'browser.exe'), window('103', 'Mail', 'mail.exe')],
  fortniteRunning: false,
  enumerationMs: 1,
};

/**
 * The design preview (no shell: the page answers from its sample data) at home in the orbit window,
 * its settings seeded where the preview keeps them. `clock` installs the page clock first.
 */
async function openPreview({ settings = {}, clock = false } = {}) {
  const page = await browser.context.newPage();
  await page.setViewportSize(orbitViewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  if (clock) await page.clock.install();
  await page.addInitScript(
    ([key, record]) => window.localStorage.setItem(key, JSON.stringify(record)),
    ['zorvane-dev-settings', { tutorialSeen: true, reducedMotion: true, ...settings }],
  );
  await page.goto(base);
  if (clock) await page.clock.runFor(1000);
  await page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'ZORVANE LAUNCHER');
  if (clock) await page.clock.runFor(1000);
  await page.waitForFunction(() => document.querySelectorAll('.radial-item').length === 8);
  return { page, errors };
}

/** The launcher at home in the orbit window; motion off so tiles stand at their resting places. */
async function openLauncher({ settings = {}, replies = {} } = {}) {
  const opened = await openWithShell(browser.context, base, {
    settings: { reducedMotion: true, ...settings },
    replies: { list_windows: windows, ...replies },
    viewport: orbitViewport,
  });
  await emit(opened.page, 'tessal-open');
  await opened.page.waitForSelector('.radial-launcher');
  await opened.page.click('.radial-tools [data-label="ALL CATEGORIES"]');
  await opened.page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'ZORVANE LAUNCHER');
  return opened;
}

const coreLine = (page) => page.$eval('.radial-core strong', (node) => node.textContent);
const wheelCentre = (page) =>
  page.$eval('.radial-launcher', (node) => {
    const box = node.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, width: box.width, height: box.height };
  });

describe('wheel geometry', () => {
  it('draws a 488 px wheel with eight 95 × 76 px tiles on a 172 px radius', async () => {
    const { page, errors } = await openPreview();
    const centre = await wheelCentre(page);
    assert.ok(Math.abs(centre.width - 488) <= 1 && Math.abs(centre.height - 488) <= 1, `wheel ${centre.width}`);
    const tiles = await page.$$eval('.radial-item', (nodes) =>
      nodes.map((node) => {
        const box = node.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2, width: node.offsetWidth * 0.68, height: node.offsetHeight * 0.68, slot: [...node.classList].find((name) => name.startsWith('radial-slot-')) };
      }),
    );
    assert.equal(tiles.length, 8);
    tiles.forEach((tile, k) => {
      assert.equal(tile.slot, `radial-slot-${k}`);
      assert.ok(Math.abs(tile.width - 95.2) < 0.5 && Math.abs(tile.height - 76.2) < 0.5, `tile ${tile.width}×${tile.height}`);
      const angle = ((-90 - 45 * k) * Math.PI) / 180;
      assert.ok(Math.abs(tile.x - (centre.x + Math.cos(angle) * 172)) < 1.5, `slot ${k} x`);
      assert.ok(Math.abs(tile.y - (centre.y + Math.sin(angle) * 172)) < 1.5, `slot ${k} y`);
    });
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('step rotation', () => {
  it('steps once per wheel event beyond 2 and once per 24 px of drag from the background', async () => {
    const { page } = await openLauncher();
    const centre = await wheelCentre(page);
    // A background point between two bottom tiles, inside the segment ring.
    const spot = { x: centre.x - 42, y: centre.y + 101 };
    await page.mouse.move(spot.x, spot.y);
    const seen = [await coreLine(page)];
    for (const delta of [2, 2.5, -3]) {
      await page.mouse.wheel(0, delta);
      await page.waitForTimeout(30);
      seen.push(await coreLine(page));
    }
    assert.deepEqual(seen, ['Open Apps', 'Open Apps', 'Fortnite', 'Open Apps']);
    const selected = () => page.$eval('.radial-item.selected', (node) => node.getAttribute('aria-label'));
    const drag = async (dx, from = spot) => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      // One pixel per move, as a hand drags.
      for (let step = 1; step <= Math.abs(dx); step += 1) await page.mouse.move(from.x + Math.sign(dx) * step, from.y);
      await page.mouse.up();
      await page.waitForTimeout(30);
      return selected();
    };
    const start = await selected();
    assert.equal(await drag(23), start);
    const afterOne = await drag(24);
    assert.notEqual(afterOne, start);
    await drag(-24);
    assert.equal(await selected(), start);
    await drag(100);
    assert.equal(await selected(), 'Music & Media, Music + media shortcuts');
    // A press on a tile, the core, a tool or a stepper starts no drag.
    for (const selector of ['.radial-item.radial-slot-3', '.radial-core', '.radial-tools button', '.radial-steppers span']) {
      const box = await page.$eval(selector, (node) => {
        const r = node.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      });
      const before = await selected();
      await page.mouse.move(box.x, box.y);
      await page.mouse.down();
      await page.mouse.move(box.x + 60, box.y, { steps: 6 });
      await page.mouse.up();
      if (selector === '.radial-item.radial-slot-3') continue;
      assert.equal(await selected(), before, selector);
    }
    await page.close();
  });

  it('turns in whole 0.7° ticks while orbiting, stands still with the add menu open, restarts at 0 on a new category', async () => {
    const { page } = await openLauncher({ settings: { reducedMotion: false } });
    const angle = () =>
      page.$eval('.radial-item.radial-slot-0', (node) => {
        const left = parseFloat(node.style.left) - 50;
        const top = parseFloat(node.style.top) - 50;
        return (Math.atan2(top, left) * 180) / Math.PI;
      });
    const first = await angle();
    await page.waitForTimeout(1000);
    const turned = (await angle()) - first;
    assert.ok(turned >= 0.69 && Math.abs(turned / 0.7 - Math.round(turned / 0.7)) < 0.01, `turned ${turned}`);
    await page.click('.radial-tools [data-label="ADD SHORTCUT"]');
    const paused = await angle();
    await page.waitForTimeout(400);
    assert.equal(await angle(), paused);
    await page.click('.radial-add-menu .add-close');
    await page.waitForTimeout(600);
    const before = (await angle()) + 90;
    await page.click('.radial-tools [data-label="OPEN APPS"]');
    await page.waitForFunction(() => document.querySelectorAll('.radial-item').length === 4);
    const restarted = (await angle()) + 90;
    assert.ok(restarted >= -0.01 && restarted < before, `after a category change ${restarted}, before ${before}`);
    await page.close();
  });
});

describe('panels', () => {
  it('shows "--%" and a disabled slider until the audio answer; APPLYING... while the image is applied', async () => {
    const { page } = await openLauncher({
      replies: { get_system_audio: { hold: true }, 'dialog.open': 'C:\\Pictures\\dune.png', set_desktop_wallpaper: { hold: true } },
    });
    await page.click('.radial-tools [data-label="PC CONTROLS"]');
    await page.waitForSelector('.radial-pc-controls');
    assert.equal(await page.$eval('.radial-volume-control strong', (node) => node.textContent), '--%');
    assert.equal(await page.$eval('.radial-volume-control input', (node) => node.disabled), true);
    await page.evaluate(() => window.__fakeShell.release('get_system_audio', { level: 35, muted: false }));
    await page.waitForFunction(() => document.querySelector('.radial-volume-control strong')?.textContent === '35%');
    await page.click('.radial-wallpaper-control');
    await page.waitForFunction(() => document.querySelector('.radial-wallpaper-control strong')?.textContent === 'APPLYING...');
    assert.equal(await page.$eval('.radial-wallpaper-control', (node) => getComputedStyle(node).opacity), '0.62');
    await page.evaluate(() => window.__fakeShell.release('set_desktop_wallpaper', 'C:\\Pictures\\dune.png'));
    await page.waitForFunction(() => document.querySelector('.radial-wallpaper-control strong')?.textContent === 'DESKTOP IMAGE');
    await page.screenshot({ path: join(resultsDir, 'launcher-system.png') });
    await page.close();
  });

  it('the item menu offers reveal for local paths only', async () => {
    const { page } = await openLauncher();
    await page.click('.radial-tools [data-label="OPEN APPS"]');
    await page.waitForFunction(() => document.querySelectorAll('.radial-item').length === 4);
    await page.click('.radial-item[aria-label^="Notes"]', { button: 'right' });
    const entries = await page.$$eval('.radial-context-menu button', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(entries, ['Switch to window', 'Quick Actions', 'Pin to Favorites', 'Show in File Explorer', 'Close menu']);
    await page.screenshot({ path: join(resultsDir, 'launcher-item-menu.png') });
    await page.click('.radial-context-menu .context-close');
    await page.click('.radial-tools [data-label="ALL CATEGORIES"]');
    await page.click('.radial-item[aria-label^="PC Controls"]');
    await page.waitForSelector('.radial-pc-controls');
    await page.click('.radial-item.selected', { button: 'right' });
    const system = await page.$$eval('.radial-context-menu button', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(system, ['Open', 'Pin to Favorites', 'Close menu']);
    await page.close();
  });
});

describe('trigger', () => {
  for (const size of [48, 56, 72]) {
    it(`fills a ${size} px window; the grip only when free, and it drags the window`, async () => {
      const { page } = await openWithShell(browser.context, base, { settings: { reducedMotion: true }, viewport: { width: size, height: size } });
      await emit(page, 'dock-compact');
      await page.waitForSelector('.zorvane-trigger');
      const box = await page.$eval('.zorvane-trigger', (node) => node.getBoundingClientRect().width);
      assert.equal(box, size);
      const grip = await page.$eval('.trigger-drag-handle', (node) => {
        const r = node.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2, width: r.width };
      });
      assert.equal(grip.width, 36);
      await page.mouse.click(grip.x, grip.y);
      assert.ok((await calls(page, 'window.start_dragging')).length >= 1);
      for (const selector of ['.trigger-lock', '.trigger-hide', '.trigger-core span']) {
        assert.equal(await page.$eval(selector, (node) => getComputedStyle(node).display), 'none');
      }
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement?.className), 'trigger-core');
      await page.keyboard.press('Tab');
      assert.notEqual(await page.evaluate(() => document.activeElement?.className), 'trigger-lock');
      if (size === 72) await page.screenshot({ path: join(resultsDir, 'trigger-free.png') });
      await page.close();
    });
  }
});

describe('screenshots', () => {
  for (const theme of ['neon', 'void', 'reactor']) {
    it(`home in ${theme}`, async () => {
      const { page } = await openLauncher({ settings: { theme } });
      await page.screenshot({ path: join(resultsDir, `launcher-home-${theme}.png`) });
      await page.close();
    });
  }
  it('windows and wallpaper', async () => {
    const { page } = await openLauncher();
    await page.click('.radial-tools [data-label="OPEN APPS"]');
    await page.waitForFunction(() => document.querySelectorAll('.radial-item').length === 4);
    await page.screenshot({ path: join(resultsDir, 'launcher-windows.png') });
    await page.click('.radial-tools [data-label="ALL CATEGORIES"]');
    await page.click('.radial-item[aria-label^="Wallpaper"]');
    await page.waitForSelector('.radial-wallpaper-panel');
    await page.screenshot({ path: join(resultsDir, 'launcher-wallpaper.png') });
    await page.close();
  });
});
