// The radial launcher and the compact trigger in Chromium, against the production build with a
// fake desktop shell, in the 520 × 520 orbit window and the 48 to 72 px trigger window.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { keepMotion } from './chromium.mjs';
import { base, browser, calls, desktopWindow, emit, openWithShell, withBrowser } from './frameHarness.mjs';
import { shoot } from './screenshots.mjs';
import { measureTexts } from './textContrast.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results');
const orbitViewport = { width: 520, height: 520 };

withBrowser({ resultsDir });

const window = desktopWindow;
const windows = {
  windows: [window('101', 'Notes', 'notes.exe'), window('102', 'Browser', 'browser.exe'), window('103', 'Mail', 'mail.exe')],
  fortniteRunning: false,
  enumerationMs: 1,
};

/**
 * The design preview (no shell: the page answers from its sample data) at home in the orbit window,
 * its settings seeded where the preview keeps them. `clock` installs the page clock first; it holds
 * for every page of the context, so give such a page a context of its own. `motion` leaves the
 * endless animations running.
 */
async function openPreview({ settings = {}, clock = false, context = browser.context, motion = false } = {}) {
  const page = await context.newPage();
  if (motion) await keepMotion(page);
  await page.setViewportSize(orbitViewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  if (clock) await page.clock.install();
  await page.addInitScript(
    ([key, record]) => window.localStorage.setItem(key, JSON.stringify(record)),
    ['zorvane-dev-settings', { tutorialSeen: true, reducedMotion: true, ...settings }],
  );
  await page.goto(base);
  await page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'ZORVANE LAUNCHER');
  await page.waitForFunction(() => document.querySelectorAll('.radial-item').length === 8 && !document.querySelector('.loading-gate'));
  // From here the page's time moves only when the test runs it.
  if (clock) await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  return { page, errors };
}

/** The launcher at home in the orbit window; motion off so tiles stand at their resting places. */
async function openLauncher({ settings = {}, replies = {}, motion = false } = {}) {
  const opened = await openWithShell(browser.context, base, {
    motion,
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
    // Each event is given time to land (a busy machine delivers wheel events late), then two
    // painted frames, so a surplus step would show too.
    for (const [delta, expected] of [[2, 'Open Apps'], [2.5, 'Fortnite'], [-3, 'Open Apps']]) {
      await page.mouse.wheel(0, delta);
      await page
        .waitForFunction((text) => document.querySelector('.radial-core strong')?.textContent === text, expected, { timeout: 3000 })
        .catch(() => {});
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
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

  it('a drag from the background ends on a menu press, a lost focus, a lost capture or a cancel', async () => {
    const { page, errors } = await openLauncher();
    const centre = await wheelCentre(page);
    const spot = { x: centre.x - 42, y: centre.y + 101 };
    const selected = () => page.$eval('.radial-item.selected', (node) => node.getAttribute('aria-label'));
    const dispatch = (type) =>
      page.$eval('.radial-launcher', (node, name) => node.dispatchEvent(new PointerEvent(name, { bubbles: true, pointerId: 1 })), type);
    // Each ending comes after a press on the background; the release that would end the drag
    // comes only after the pointer has moved 100 px, four steps' worth.
    const turned = [];
    for (const [ending, press, end] of [
      // A right press opens the menu in the same breath, and the web view's menu keeps its release.
      ['a menu press', 'right', async () => {}],
      ['the window losing the focus', 'left', () => page.evaluate(() => window.dispatchEvent(new Event('blur')))],
      ['a lost pointer capture', 'left', () => dispatch('lostpointercapture')],
      ['a cancelled pointer', 'left', () => dispatch('pointercancel')],
    ]) {
      const before = await selected();
      await page.mouse.move(spot.x, spot.y);
      await page.mouse.down({ button: press });
      await end();
      for (let step = 1; step <= 100; step += 10) await page.mouse.move(spot.x + step, spot.y);
      await page.mouse.up({ button: press });
      await page.waitForTimeout(30);
      if ((await selected()) !== before) turned.push(ending);
    }
    assert.deepEqual(turned, [], 'the wheel turned after these');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('no right click opens the web view\'s own menu; a tile\'s opens its item menu', async () => {
    const { page } = await openLauncher();
    await page.evaluate(() => {
      window.__menus = [];
      // The last listener of the event's path: every handler of the page has run before it.
      window.addEventListener('contextmenu', (event) => window.__menus.push(event.defaultPrevented));
    });
    const centre = await wheelCentre(page);
    for (const [x, y] of [[centre.x - 42, centre.y + 101], [centre.x, centre.y], [3, 3]]) await page.mouse.click(x, y, { button: 'right' });
    await page.click('.radial-item.selected', { button: 'right' });
    assert.deepEqual(await page.evaluate(() => window.__menus), [true, true, true, true]);
    assert.notEqual(await page.$('.radial-context-menu'), null);
    await page.close();
  });

  it('turns 7° a second with the tiles upright, pauses under the pointer and with the add menu, restarts at 0 on a new category', async () => {
    const { page } = await openPreview({ settings: { reducedMotion: false }, motion: true });
    // The turn of the layer and of each tile: their animation's play state and time.
    const turns = () =>
      page.evaluate(() => {
        const turn = (node) => node.getAnimations().find((a) => a.animationName === 'radial-turn');
        const layer = turn(document.querySelector('.radial-item-layer'));
        const tiles = [...document.querySelectorAll('.radial-item')].map(turn);
        return { state: layer.playState, time: layer.currentTime, tiles: tiles.map((a) => [a.playState, a.currentTime - layer.currentTime]) };
      });
    const expectState = async (state, message) => {
      // The class that pauses the turn comes with React's next commit.
      await page
        .waitForFunction((want) => document.querySelector('.radial-item-layer').getAnimations()[0]?.playState === want, state, { timeout: 3000 })
        .catch(() => {});
      const seen = await turns();
      assert.equal(seen.state, state, message);
      for (const [tileState, offset] of seen.tiles) assert.deepEqual([tileState, Math.abs(offset) < 1], [state, true], message);
    };
    // Held one second in, every slot stands 7° further clockwise, its box upright (a turned box
    // would be squarer than the tile).
    const placed = await page.evaluate(() => {
      for (const node of [document.querySelector('.radial-item-layer'), ...document.querySelectorAll('.radial-item')]) {
        // Only the time is set (in the same task as the measure): pause() and play() would take
        // the turn away from the stylesheet's play state.
        node.getAnimations().find((a) => a.animationName === 'radial-turn').currentTime = 1000;
      }
      const wheel = document.querySelector('.radial-item-layer').getBoundingClientRect();
      const tile = document.querySelector('.radial-item.radial-slot-3');
      const box = tile.getBoundingClientRect();
      const dx = box.left + box.width / 2 - (wheel.left + wheel.width / 2);
      const dy = box.top + box.height / 2 - (wheel.top + wheel.height / 2);
      // Clockwise from the top, in degrees.
      const angle = ((Math.atan2(dy, dx) * 180) / Math.PI + 450) % 360;
      return { angle, aspect: box.width / box.height - tile.offsetWidth / tile.offsetHeight };
    });
    // Slot 3 of eight starts 135° anticlockwise of the top.
    assert.ok(Math.abs(placed.angle - (360 - 135 + 7)) < 0.3, `slot 3 at ${placed.angle}°`);
    assert.ok(Math.abs(placed.aspect) < 0.01, `an upright tile's box: ${placed.aspect}`);
    await expectState('running', 'turning');
    const tile = await page.$eval('.radial-item.radial-slot-4', (node) => {
      const r = node.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.move(tile.x, tile.y);
    await expectState('paused', 'paused under the pointer');
    await page.mouse.move(2, 2);
    await expectState('running', 'turning again');
    await page.click('.radial-tools [data-label="ADD SHORTCUT"]');
    await page.mouse.move(2, 2);
    await expectState('paused', 'paused with the add menu');
    await page.keyboard.press('Escape');
    await expectState('running', 'turning after the add menu');
    await page.waitForTimeout(500);
    const turned = (await turns()).time;
    const clicked = Date.now();
    await page.click('.radial-tools [data-label="OPEN APPS"]');
    const fresh = await turns();
    const since = Date.now() - clicked;
    assert.ok(turned > 1000 && fresh.time <= since + 50, `a new category starts unturned (${fresh.time} ms in, ${since} ms after the click)`);
    await page.close();
  });
  it('a tile that joins the turning wheel turns back as far as the layer has turned', async () => {
    const many = Array.from({ length: 12 }, (_, i) => desktopWindow(String(300 + i), `Window ${i}`, `w${i}.exe`));
    const { page } = await openLauncher({ settings: { reducedMotion: false }, motion: true, replies: { list_windows: { windows: many, fortniteRunning: false, enumerationMs: 1 } } });
    await page.click('.radial-tools [data-label="OPEN APPS"]');
    await page.waitForFunction(() => document.querySelector('.radial-item[aria-label^="Window "]'));
    const labels = () => page.$$eval('.radial-item', (tiles) => tiles.map((tile) => tile.getAttribute('aria-label')));
    const shown = await labels();
    // A background point between two bottom tiles, where the wheel takes the step.
    const centre = await wheelCentre(page);
    await page.mouse.move(centre.x - 42, centre.y + 101);
    await page.waitForTimeout(1000);
    // One step shows one of the four windows that had no slot.
    await page.mouse.wheel(0, 10);
    await page.waitForFunction(
      (before) => [...document.querySelectorAll('.radial-item')].some((tile) => !before.includes(tile.getAttribute('aria-label'))),
      shown,
    );
    assert.equal((await labels()).length, 8);
    const offsets = await page.evaluate(() => {
      const turn = (node) => node.getAnimations().find((a) => a.animationName === 'radial-turn');
      const layer = turn(document.querySelector('.radial-item-layer'));
      return [...document.querySelectorAll('.radial-item')].map((tile) => Math.round(turn(tile).currentTime - layer.currentTime));
    });
    assert.deepEqual(offsets, offsets.map(() => 0));
    await page.close();
  });
});

describe('tile press', () => {
  it('a press held on a tile that is not selected activates that tile on release', async () => {
    const { page } = await openLauncher();
    const label = await page.$eval('.radial-item[aria-label^="PC Controls"]', (node) => {
      if (node.classList.contains('selected')) throw new Error('the tile must not start selected');
      return node.getAttribute('aria-label');
    });
    const box = await page.$eval(`.radial-item[aria-label="${label}"]`, (node) => {
      const r = node.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.move(box.x, box.y);
    await page.mouse.down();
    // A hand holds a press for a tenth of a second or more: the tile must still be under it.
    await page.waitForTimeout(150);
    await page.mouse.up();
    await page.waitForSelector('.radial-pc-controls', { timeout: 3000 });
    await page.close();
  });
});

describe('tools', () => {
  // What each tool does from home in the design preview, by what the page shows afterwards.
  const cases = [
    ['OPEN APPS', () => document.querySelector('.radial-core small')?.textContent === 'WINDOWS'],
    ['PC CONTROLS', () => document.querySelector('.radial-pc-controls') !== null],
    ['ALL APPS', () => document.querySelector('.radial-core small')?.textContent === 'APPS'],
    ['ADD SHORTCUT', () => document.querySelector('.radial-add-menu') !== null],
    ['ADVANCED VIEW', () => document.querySelector('.radial-launcher') === null],
    ['LOCK LOGO', () => document.querySelector('.radial-tools [data-label="UNLOCK LOGO"]') !== null],
    // Hidden from the launcher, the trigger goes with the whole window at once.
    ['HIDE LOGO', () => document.querySelector('.background-controller-host') !== null],
    ['MOVE LOGO', () => document.querySelector('.zorvane-trigger.is-free') !== null],
    ['COLLAPSE', () => document.querySelector('.zorvane-trigger') !== null],
  ];
  it('lists the tools of each category and each one acts', async () => {
    const { page, errors } = await openPreview();
    const labels = () => page.$$eval('.radial-tools button', (nodes) => nodes.map((node) => node.dataset.label));
    assert.deepEqual(await labels(), ['OPEN APPS', 'PC CONTROLS', 'ALL APPS', 'ADD SHORTCUT', 'ADVANCED VIEW', 'MOVE LOGO', 'LOCK LOGO', 'HIDE LOGO', 'COLLAPSE']);
    await page.click('.radial-tools [data-label="ALL APPS"]');
    await page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'APPS');
    // In apps the search tool opens the field, and the selected app (a path) can be pinned.
    assert.deepEqual((await labels()).slice(0, 5), ['ALL CATEGORIES', 'OPEN APPS', 'PC CONTROLS', 'SEARCH (OPTIONAL)', 'PIN FAVORITE']);
    await page.click('.radial-tools [data-label="SEARCH (OPTIONAL)"]');
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Search Zorvane quick access');
    await page.close();
    for (const [label, shown] of cases) {
      const { page: fresh } = await openPreview();
      await fresh.click(`.radial-tools [data-label="${label}"]`);
      await fresh.waitForFunction(shown, null, { timeout: 3000 }).catch(() => assert.fail(`${label} did not act`));
      await fresh.close();
    }
    assert.deepEqual(errors, []);
  });
});

describe('keyboard only', () => {
  const focused = (page) =>
    page.evaluate(() => {
      const node = document.activeElement;
      if (node?.classList.contains('radial-core')) return `core:${node.getAttribute('aria-description')}`;
      return node?.classList.contains('radial-item') ? `tile:${node.querySelector('strong').textContent}` : node?.getAttribute('aria-label') ?? node?.textContent;
    });

  it('Tab and Shift+Tab walk every tile once (focus selects), the core, every tool and both steppers', async () => {
    const { page } = await openPreview();
    const home = ['Open Apps', 'Fortnite', 'Games', 'Apps', 'Music & Media', 'PC Controls', 'Wallpaper', 'Web', 'Favorites', 'Folders', 'Workspaces', 'Files', 'Add', 'Settings'];
    const order = [
      ...home.map((title) => `tile:${title}`),
      'core:Collapse launcher',
      'OPEN APPS', 'PC CONTROLS', 'ALL APPS', 'ADD SHORTCUT', 'Open advanced window manager', 'MOVE LOGO', 'LOCK LOGO', 'HIDE LOGO', 'COLLAPSE',
      'Rotate counter-clockwise', 'Rotate clockwise',
    ];
    // Selection and the focus that follows it settle over a render or two: wait for each step.
    const reach = async (key, expected) => {
      await page.keyboard.press(key);
      const at = Date.now();
      while ((await focused(page)) !== expected && Date.now() - at < 15000) await page.waitForTimeout(20);
      return focused(page);
    };
    const forward = [];
    for (let k = 0; k < order.length; k += 1) {
      forward.push(await reach('Tab', order[k]));
      if (k < home.length) await page.waitForFunction((title) => document.querySelector('.radial-core strong')?.textContent === title, home[k]);
    }
    assert.deepEqual(forward, order);
    const backward = [];
    for (let k = order.length - 2; k >= 0; k -= 1) backward.push(await reach('Shift+Tab', order[k]));
    assert.deepEqual(backward, order.slice(0, -1).reverse());
    await page.close();
  });

  it('Enter and Space work tiles, steppers and tools; Escape closes menus and forms', async () => {
    const { page } = await openPreview();
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'tile:Fortnite');
    await page.focus('.radial-steppers button[aria-label="Rotate clockwise"]');
    await page.keyboard.press('Space');
    assert.equal(await coreLine(page), 'Games');
    // Enter belongs to the window's key map in the orbit (it activates the selected item) unless the
    // focus is in the tool column, so a stepper turns by Space.
    await page.keyboard.press('Space');
    assert.equal(await coreLine(page), 'Apps');
    // Enter on a category tile opens it.
    await page.focus('.radial-item.selected');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'APPS');
    await page.focus('.radial-tools [data-label="ALL CATEGORIES"]');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.querySelector('.radial-core small')?.textContent === 'ZORVANE LAUNCHER');
    // The add menu: reached by Tab from its tool, Escape closes it.
    await page.focus('.radial-tools [data-label="ADD SHORTCUT"]');
    await page.keyboard.press('Enter');
    assert.equal(await focused(page), 'Application');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'Website');
    await page.keyboard.press('Space');
    assert.equal(await focused(page), 'Website address');
    await page.keyboard.type('example.org');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.radial-website-menu'), null, 'Escape closes the website form');
    assert.equal(await focused(page), 'ADD SHORTCUT', 'the focus returns to the tool');
    await page.keyboard.press('Space');
    assert.equal(await focused(page), 'Application', 'the open menu has the focus');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.radial-add-menu'), null, 'Escape closes the add menu');
    assert.equal(await focused(page), 'ADD SHORTCUT');
    // The item menu (the keyboard's context-menu key): Tab reaches its entries, Escape closes it.
    await page.focus('.radial-item.selected');
    await page.keyboard.press('Shift+F10');
    await page.waitForSelector('.radial-context-menu');
    const entries = await page.$$eval('.radial-context-menu button', (nodes) => nodes.map((node) => node.textContent));
    assert.equal(await focused(page), entries[0]);
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), entries[1]);
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.radial-context-menu'), null, 'Escape closes the item menu');
    assert.match(await focused(page), /^tile:/);
    // The PC controls panel: Tab from the core reaches the mute switch and the slider.
    await page.click('.radial-item[aria-label^="PC Controls"]');
    await page.waitForSelector('.radial-pc-controls');
    await page.focus('.radial-volume-control button');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'Master volume');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('radial-wallpaper-control')), true);
    await page.close();
  });

  it('the volume slider shows a ring when the keyboard focuses it, with motion reduced too', async () => {
    const { page } = await openPreview();
    await page.click('.radial-item[aria-label^="PC Controls"]');
    await page.waitForSelector('.radial-pc-controls');
    await page.focus('.radial-volume-control button');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'Master volume');
    const ring = await page.$eval('.radial-volume-control input', (node) => {
      const style = getComputedStyle(node);
      return { style: style.outlineStyle, width: Number.parseFloat(style.outlineWidth), color: style.outlineColor };
    });
    assert.ok(ring.style === 'solid' && ring.width >= 2, `the slider's focus ring: ${JSON.stringify(ring)}`);
    await page.close();
  });

  it('the orbit menus keep Tab inside, press their own entries by Enter, and give the focus back to their opener', async () => {
    const { page, errors } = await openPreview();
    const inside = (selector) => page.evaluate((menu) => document.activeElement?.closest(menu) !== null, selector);
    // The add menu from its tool: Tab and Shift+Tab go round its five entries and never leave it.
    await page.focus('.radial-tools [data-label="ADD SHORTCUT"]');
    await page.keyboard.press('Enter');
    assert.equal(await focused(page), 'Application');
    const round = [];
    for (let k = 0; k < 6; k += 1) {
      await page.keyboard.press('Tab');
      round.push(await focused(page));
    }
    assert.deepEqual(round, ['Website', 'File', 'Folder', 'Close', 'Application', 'Website']);
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'Close');
    // Enter presses the focused entry: "Website" opens the form, and the wheel behind stays as it was.
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'Website');
    await page.keyboard.press('Enter');
    assert.equal(await focused(page), 'Website address');
    assert.equal(await page.$eval('.radial-core small', (node) => node.textContent), 'ZORVANE LAUNCHER');
    await page.keyboard.press('Escape');
    assert.equal(await focused(page), 'ADD SHORTCUT', 'the focus returns to the tool that opened the menu');
    // Closing by its own entry gives the focus back too.
    await page.keyboard.press('Enter');
    for (let k = 0; k < 4; k += 1) await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'Close');
    await page.keyboard.press('Enter');
    assert.equal(await page.$('.radial-add-menu'), null);
    assert.equal(await focused(page), 'ADD SHORTCUT');
    // The item menu from a tile: Tab stays in it, Enter on "Close menu" closes it and the tile has the focus again.
    await page.keyboard.press('Shift+Tab');
    const tile = await page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
    await page.focus('.radial-item.selected');
    const opener = await page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
    await page.keyboard.press('Shift+F10');
    await page.waitForSelector('.radial-context-menu');
    const entries = await page.$$eval('.radial-context-menu button', (nodes) => nodes.length);
    for (let k = 0; k < entries + 2; k += 1) {
      await page.keyboard.press(k % 2 ? 'Shift+Tab' : 'Tab');
      await page.keyboard.press('Tab');
      assert.equal(await inside('.radial-context-menu'), true, `Tab ${k} stayed in the item menu`);
    }
    await page.focus('.radial-context-menu .context-close');
    await page.keyboard.press('Enter');
    assert.equal(await page.$('.radial-context-menu'), null);
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), opener);
    assert.notEqual(tile, null);
    assert.deepEqual(errors, []);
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
    // The busy look fades in; read it once the fade has ended.
    await page
      .waitForFunction(() => getComputedStyle(document.querySelector('.radial-wallpaper-control')).opacity === '0.62', null, { timeout: 3000 })
      .catch(() => {});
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
    for (const locked of [false, true]) {
      it(`fills a ${size} px window ${locked ? 'locked: no grip' : 'free: the grip drags the window'}; lock, hide and "OPEN" neither shown nor reached`, async () => {
        const { page } = await openWithShell(browser.context, base, {
          settings: { reducedMotion: true, triggerLocked: locked },
          viewport: { width: size, height: size },
        });
        await emit(page, 'dock-compact');
        await page.waitForSelector('.zorvane-trigger');
        assert.equal(await page.$eval('.zorvane-trigger', (node) => node.getBoundingClientRect().width), size);
        const grip = await page.$('.trigger-drag-handle');
        assert.equal(grip !== null, !locked);
        if (grip) {
          const box = await grip.boundingBox();
          assert.equal(box.width, 36);
          await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
          assert.equal((await calls(page, 'window.start_dragging')).length, 1);
        }
        for (const selector of ['.trigger-lock', '.trigger-hide', '.trigger-core span']) {
          assert.equal(await page.$eval(selector, (node) => getComputedStyle(node).display), 'none', selector);
        }
        const reached = [];
        for (let k = 0; k < 3; k += 1) {
          await page.keyboard.press('Tab');
          reached.push(await page.evaluate(() => document.activeElement?.className ?? ''));
        }
        assert.deepEqual([...new Set(reached.filter((name) => name !== ''))], ['trigger-core']);
        if (size === 72) await page.screenshot({ path: join(resultsDir, `trigger-${locked ? 'locked' : 'free'}.png`) });
        await page.close();
      });
    }
  }
});

describe('computed styles', () => {
  const look = (page, selector) =>
    page.$eval(selector, (node) => {
      const style = getComputedStyle(node);
      // No transform is a scale of 1; the wheel's turn is the tile's `rotate`, not its transform.
      const [a] = (style.transform.match(/matrix\(([^,]+)/) ?? [null, '1']).slice(1);
      // A tile's pulse is the glow of its own layer (::after), which fades in and out.
      const pulse = getComputedStyle(node, '::after');
      return { scale: a, border: style.borderTopColor, z: style.zIndex, animation: `${pulse.animationName} ${pulse.animationIterationCount}` };
    });

  // The selected tile: the theme's green border, raised and enlarged, pulsing unless motion is reduced.
  const cases = [
    [{ theme: 'neon' }, 'rgb(157, 255, 59)', 'zorvane-focus-glow infinite'],
    [{ theme: 'void' }, 'rgb(127, 168, 92)', 'zorvane-focus-glow infinite'],
    [{ theme: 'reactor' }, 'rgb(180, 255, 43)', 'zorvane-focus-glow infinite'],
    [{ theme: 'neon', reducedMotion: true }, 'rgb(157, 255, 59)', 'zorvane-focus-glow 1'],
  ];
  for (const [settings, green, pulse] of cases) {
    it(`tile states in ${JSON.stringify(settings)}`, async () => {
      const { page } = await openPreview({ settings: { reducedMotion: false, ...settings }, motion: true });
      await page.mouse.move(2, 2);
      // The theme's colours arrive by a transition from the defaults: read them once it has ended.
      await page.waitForFunction(() =>
        document.getAnimations().every((a) => !(a instanceof CSSTransition) || !a.transitionProperty.startsWith('border') || a.playState !== 'running'),
      );
      const selected = await look(page, '.radial-item.selected');
      const resting = await look(page, '.radial-item.radial-slot-3');
      assert.deepEqual(selected, { scale: '1.08', border: green, z: '18', animation: pulse });
      assert.deepEqual(resting, { scale: '1', border: 'rgba(255, 255, 255, 0.133)', z: '12', animation: 'none 1' });
      await page.close();
    });
  }

  /** The looks a hover or a focus gives: scale, border and text colour, outline, pulse. */
  const raised = (page, selector) =>
    page.$eval(selector, (node) => {
      const style = getComputedStyle(node);
      const m = new DOMMatrix(style.transform);
      return {
        scale: Number(Math.hypot(m.a, m.b).toFixed(3)),
        border: style.borderTopColor,
        color: style.color,
        background: style.backgroundColor,
        outline: style.outlineStyle === 'none' ? 'none' : `${style.outlineWidth} ${style.outlineStyle} ${style.outlineColor} ${style.outlineOffset}`,
        // The glow layer: a tile's ::after, any other control's ::before.
        pulse: ['::before', '::after'].some((layer) => getComputedStyle(node, layer).animationName === 'zorvane-focus-glow'),
      };
    });
  const settle = (page) => page.waitForFunction(() => document.getAnimations().every((a) => !(a instanceof CSSTransition) || a.playState !== 'running'));
  const green = 'rgb(157, 255, 59)';
  const ring = '2px solid rgb(200, 255, 100) 3px';

  it('hover under a real pointer: tiles, core, tools, steppers and the menus take their hover looks', async () => {
    const { page } = await openPreview({ settings: { theme: 'neon' } });
    const cases = [
      ['.radial-item.radial-slot-4', { scale: 1.08, border: green, color: 'rgb(255, 255, 255)', outline: 'none', pulse: true }],
      ['.radial-core', { scale: 1.035, border: green }],
      ['.radial-tools [data-label="OPEN APPS"]', { border: green, color: green, outline: 'none', pulse: true }],
      ['.radial-steppers button', { border: 'rgba(157, 255, 59, 0.44)', color: green, pulse: false }],
    ];
    for (const [selector, want] of cases) {
      await page.mouse.move(2, 2);
      await settle(page);
      const resting = await raised(page, selector);
      await page.hover(selector);
      await settle(page);
      const got = await raised(page, selector);
      for (const [key, value] of Object.entries(want)) assert.equal(got[key], value, `${selector} ${key}`);
      assert.notDeepEqual(got, resting, selector);
    }
    // The item menu's entries pulse on hover; the add menu's do not.
    await page.click('.radial-item.selected', { button: 'right' });
    await page.waitForSelector('.radial-context-menu');
    await page.hover('.radial-context-menu button:not(.context-close)');
    await settle(page);
    assert.deepEqual(await raised(page, '.radial-context-menu button:not(.context-close)'), {
      scale: 1, border: 'rgba(157, 255, 59, 0.49)', color: 'rgb(255, 255, 255)', background: 'rgba(157, 255, 59, 0.047)', outline: 'none', pulse: true,
    });
    await page.keyboard.press('Escape');
    await page.waitForSelector('.radial-context-menu', { state: 'detached' });
    await page.click('.radial-tools [data-label="ADD SHORTCUT"]');
    await page.waitForSelector('.radial-add-menu');
    await page.hover('.radial-add-menu button:not(.add-close)');
    await settle(page);
    const entry = await raised(page, '.radial-add-menu button:not(.add-close)');
    assert.deepEqual([entry.border, entry.color, entry.background, entry.pulse], ['rgba(157, 255, 59, 0.333)', 'rgb(255, 255, 255)', 'rgba(157, 255, 59, 0.043)', false]);
    await page.close();
  });

  it('keyboard focus: the page ring on the core, the steppers and the add menu; the pulse and no ring on tiles and tools', async () => {
    const { page } = await openPreview({ settings: { theme: 'neon' } });
    await page.mouse.move(2, 2);
    const tabTo = async (selector) => {
      for (let k = 0; k < 40 && !(await page.$eval(selector, (node) => node === document.activeElement)); k += 1) await page.keyboard.press('Tab');
      await settle(page);
      return raised(page, selector);
    };
    for (const [selector, outline, pulse] of [
      ['.radial-item.radial-slot-0', 'none', true],
      ['.radial-core', ring, false],
      ['.radial-tools [data-label="PC CONTROLS"]', 'none', true],
      ['.radial-steppers button', ring, false],
    ]) {
      const got = await tabTo(selector);
      assert.deepEqual([got.outline, got.pulse], [outline, pulse], selector);
    }
    await page.focus('.radial-tools [data-label="ADD SHORTCUT"]');
    await page.keyboard.press('Space');
    await page.waitForSelector('.radial-add-menu');
    const entry = await tabTo('.radial-add-menu button:not(.add-close)');
    assert.deepEqual([entry.outline, entry.pulse], [ring, false]);
    await page.close();
  });

  it('layers: tools, the core and an open menu are on top where they stand', async () => {
    const { page } = await openPreview();
    const topAt = (selector) =>
      page.$eval(selector, (node) => {
        const r = node.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return node === hit || node.contains(hit);
      });
    for (const selector of ['.radial-core', '.radial-tools [data-label="OPEN APPS"]', '.radial-tools [data-label="COLLAPSE"]', '.radial-steppers button']) {
      assert.equal(await topAt(selector), true, selector);
    }
    await page.click('.radial-item.selected', { button: 'right' });
    await page.waitForSelector('.radial-context-menu');
    for (const selector of ['.radial-context-menu button', '.radial-context-menu .context-close']) {
      assert.equal(await topAt(selector), true, selector);
    }
    await page.close();
  });

  it('disabled looks and high contrast in the PC controls', async () => {
    for (const highContrast of [false, true]) {
      const { page } = await openLauncher({
        settings: { highContrast },
        replies: { get_system_audio: { hold: true }, 'dialog.open': 'C:\\Pictures\\dune.png', set_desktop_wallpaper: { hold: true } },
      });
      await page.click('.radial-tools [data-label="PC CONTROLS"]');
      await page.waitForSelector('.radial-pc-controls');
      const slider = await page.$eval('.radial-volume-control input', (node) => [getComputedStyle(node).opacity, getComputedStyle(node).cursor]);
      assert.deepEqual(slider, ['0.5', 'wait']);
      const resting = await page.$eval('.radial-wallpaper-control', (node) => getComputedStyle(node).borderTopColor);
      if (highContrast) assert.equal(resting, 'rgba(255, 255, 255, 0.25)');
      await page.click('.radial-wallpaper-control');
      await page.waitForFunction(() => document.querySelector('.radial-wallpaper-control strong')?.textContent === 'APPLYING...');
      // The busy look fades in: read it once the fade has ended.
      await page.waitForFunction(() => {
        const node = document.querySelector('.radial-wallpaper-control');
        return node.getAnimations().every((a) => a.playState !== 'running');
      });
      const busy = await page.$eval('.radial-wallpaper-control', (node) => [getComputedStyle(node).opacity, getComputedStyle(node).cursor]);
      assert.deepEqual(busy, ['0.62', 'wait']);
      await page.close();
    }
  });
});

describe('high contrast', () => {
  it('lifts every text the orbit shows to 4.5:1 (3:1 large) over what is painted behind it; off, the looks stay as written', async () => {
    const { page, errors } = await openPreview({ settings: { highContrast: true } });
    const below = [];
    const measure = async (state) => {
      for (const { text, ratio, large } of await measureTexts(page, '.radial-canvas')) {
        if (ratio < (large ? 3 : 4.5)) below.push(`${state}: "${text}" ${ratio}:1`);
      }
    };
    await measure('home');
    await page.click('.radial-tools [data-label="ADD SHORTCUT"]');
    await measure('add menu');
    await page.keyboard.press('Escape');
    await page.click('.radial-item[aria-label^="PC Controls"]');
    await page.waitForSelector('.radial-pc-controls');
    await measure('PC controls');
    await page.click('.radial-item.selected', { button: 'right' });
    await page.waitForSelector('.radial-context-menu');
    await measure('item menu');
    assert.deepEqual(below, []);
    assert.deepEqual(errors, []);
    await page.close();
    const { page: plain } = await openPreview();
    await plain.click('.radial-item[aria-label^="PC Controls"]');
    await plain.waitForSelector('.radial-pc-controls');
    const looks = await plain.evaluate(() => ({
      kbd: getComputedStyle(document.querySelector('.radial-status-strip kbd')).fontSize,
      panel: getComputedStyle(document.querySelector('.radial-pc-controls')).boxShadow !== 'none',
      label: getComputedStyle(document.querySelector('.radial-tool-labeled'), '::after').boxShadow !== 'none',
    }));
    assert.deepEqual(looks, { kbd: '7px', panel: true, label: true });
    await plain.close();
  });
});

describe('screenshots', () => {
  for (const theme of ['neon', 'void', 'reactor']) {
    it(`home in ${theme}`, async () => {
      const { page } = await openLauncher({ settings: { theme } });
      await shoot(page, join(resultsDir, `launcher-home-${theme}.png`), { animations: 'allow' });
      await page.close();
    });
  }
  it('windows and wallpaper', async () => {
    const { page } = await openLauncher();
    await page.click('.radial-tools [data-label="OPEN APPS"]');
    await page.waitForFunction(() => document.querySelectorAll('.radial-item').length === 4);
    await shoot(page, join(resultsDir, 'launcher-windows.png'), { animations: 'allow' });
    await page.click('.radial-tools [data-label="ALL CATEGORIES"]');
    await page.click('.radial-item[aria-label^="Wallpaper"]');
    await page.waitForSelector('.radial-wallpaper-panel');
    await shoot(page, join(resultsDir, 'launcher-wallpaper.png'), { animations: 'allow' });
    await page.close();
  });
});
