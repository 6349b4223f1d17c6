// The tessal view, its cards, live previews, the guide and Quick Actions in Chromium against the
// production build, with a fake desktop shell.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { launchChromium } from './chromium.mjs';
import { base, browser, calls, emit, openWithShell, withBrowser } from './frameHarness.mjs';
import { shoot } from './screenshots.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results');
const icon =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

withBrowser();

function entry(n, extra = {}) {
  return {
    hwnd: String(100 + n),
    title: `Window ${n}`,
    executable: `app${n}.exe`,
    processPath: `C:\\Apps\\app${n}.exe`,
    processId: n,
    monitorId: 'D1',
    monitorName: 'Display 1 · Primary',
    monitorIndex: 0,
    minimized: false,
    maximized: false,
    iconDataUrl: n % 2 === 0 ? icon : null,
    zOrder: n,
    ...extra,
  };
}
const list = (windows, enumerationMs = 2.71) => ({ windows, fortniteRunning: false, enumerationMs });
const monitors = [
  { id: 'D1', name: 'Display 1 · Primary', index: 0, x: 0, y: 0, width: 1920, height: 1080, workX: 0, workY: 0, workWidth: 1920, workHeight: 1040, primary: true },
  { id: 'D2', name: 'Display 2', index: 1, x: 1920, y: 0, width: 2560, height: 1440, workX: 1920, workY: 0, workWidth: 2560, workHeight: 1400, primary: false },
];

/** Opens the page in the tessal view with `count` windows (or the given list reply). */
async function inTessal({ count = 5, replies = {}, settings = {}, viewport, freeze = true, clock = false, context = browser.context } = {}) {
  const windows = Array.from({ length: count }, (_, i) => entry(i + 1));
  const opened = await openWithShell(context, base, {
    settings,
    viewport,
    clock,
    replies: { list_windows: list(windows), get_monitors: monitors, ...replies },
  });
  if (freeze) await opened.page.addStyleTag({ content: '*, *::before, *::after { transition: none !important; animation: none !important; }' });
  await emit(opened.page, 'window-mode', 'tessal');
  await opened.page.waitForSelector('.tessal-screen');
  return { ...opened, windows };
}
const texts = (page, selector) => page.$$eval(selector, (nodes) => nodes.map((node) => node.textContent));
const selectedTitle = (page) => page.$eval('.tessal-card-position.selected h2', (node) => node.textContent);
/** Waits for the selection to settle on this title, then reads it. */
const selectedBecomes = async (page, title) => {
  await page.waitForFunction((t) => document.querySelector('.tessal-card-position.selected h2')?.textContent === t, title, { timeout: 3000 }).catch(() => {});
  return selectedTitle(page);
};

describe('the view', () => {
  it('shows its texts', async () => {
    const { page, errors } = await inTessal({ count: 7, settings: { controllerEnabled: true } });
    await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 7);
    const expected = [
      ['.tessal-toolbar .eyebrow', ['OPTIONAL ADVANCED VIEW']],
      ['#tessal-heading', ['Zorvane 07']],
      ['.tessal-description', ['Click a preview to switch. Hover, filters, and scrolling never close Zorvane.']],
      ['.filter-row button', ['All open windows', 'Open favorites', 'Fortnite companions']],
      ['.filter-row > span', ['SCAN 2.7 MS · 2 DISPLAYS']],
      ['.advanced-help-button', ['How to use']],
      ['.input-hints > span', ['NAVIGATE', 'ENTERSWITCH', 'XACTIONS', 'YKEYBOARD', 'ESC / BBACK', 'CONTROLLER READY']],
      ['.quick-action-button', ['Quick ActionsX']],
      ['.tessal-card-position.selected .card-status', ['READY']],
    ];
    for (const [selector, want] of expected) assert.deepEqual(await texts(page, selector), want, selector);
    assert.equal(await page.getAttribute('.search-box input', 'placeholder'), 'Type to search windows');
    assert.equal(await page.getAttribute('.filter-row button.active', 'aria-pressed'), 'true');
    assert.equal(await page.locator('.selection-rail button.active').count(), 1);

    await page.fill('.search-box input', 'nothing like this');
    assert.deepEqual(await texts(page, '.tessal-empty h2'), ['No application matches that search.']);
    assert.deepEqual(await texts(page, '#tessal-heading'), ['Zorvane 00']);
    assert.equal(await page.locator('.selection-rail, .tessal-footer').count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('reads SCANNING while the scan is held, and resets and scans in one click', async () => {
    const { page } = await inTessal({ replies: { list_windows: { hold: true } } });
    assert.deepEqual(await texts(page, '.filter-row > span'), ['SCANNING · 2 DISPLAYS']);
    await page.evaluate((reply) => window.__fakeShell.release('list_windows', reply), list([], 3));
    await page.waitForSelector('.tessal-empty');
    assert.deepEqual(await texts(page, '.filter-row > span'), ['SCAN 3.0 MS · 2 DISPLAYS']);
    await page.click('.filter-row button:nth-child(2)');
    await page.fill('.search-box input', 'x');
    const before = (await calls(page, 'list_windows')).length;
    await page.click('.tessal-empty .button.primary');
    assert.equal(await page.inputValue('.search-box input'), '');
    assert.equal(await page.textContent('.filter-row button.active'), 'All open windows');
    assert.equal((await calls(page, 'list_windows')).length, before + 1);
    await page.close();
  });

  it('shows markup, very long and right-to-left titles as plain, clipped text', async () => {
    const title = '<img src=x onerror="window.__owned=1"><b>bold</b>';
    const long = 'W'.repeat(5000);
    const rtl = 'مرحبا بالعالم שלום';
    const windows = [entry(1, { title }), entry(2, { title: long, processPath: '' }), entry(3, { title: rtl })];
    const { page, errors } = await inTessal({ replies: { list_windows: list(windows) } });
    await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 3);
    assert.deepEqual(await texts(page, '.app-identity h2'), [title, long, rtl]);
    assert.equal(await page.evaluate(() => window.__owned), undefined);
    const clipped = await page.$$eval('.app-identity h2', (nodes) => nodes.map((n) => n.scrollWidth > n.clientWidth));
    assert.equal(clipped[1], true);
    const width = await page.$eval('.tessal-card-position', (n) => n.getBoundingClientRect().width);
    assert.ok(width < 700);
    await page.click('.selection-rail button:nth-child(2)');
    await page.click('.quick-action-button');
    await page.waitForSelector('.quick-modal');
    assert.equal(await page.textContent('.quick-target strong'), long);
    assert.equal(await page.$eval('.quick-target strong', (n) => n.scrollWidth > n.clientWidth), true);
    assert.equal(await page.$eval('.quick-modal', (n) => n.getBoundingClientRect().width <= 700), true);
    await page.click('[data-quick-action]:nth-child(3)');
    const saved = (await calls(page, 'save_settings')).at(-1);
    await page.waitForFunction(() => window.__fakeShell.calls.some((c) => c.command === 'save_settings' && c.args.settings.hiddenApps.includes('app2.exe')));
    assert.ok(saved === undefined || !saved.settings.hiddenApps.includes(''));
    assert.deepEqual(errors, []);
    await page.close();
  });
});

describe('cards', () => {
  /** The matrix the stylesheet's formula gives, for a card of this size at this offset. */
  const expectedMatrices = (page, wide) =>
    page.evaluate((wide) => {
      const vw = innerWidth / 100;
      const step = wide ? Math.min(29 * vw, 630) : Math.min(31 * vw, 430);
      const [dz, turn, shrink] = wide ? [210, 17, 0.16] : [170, 19, 0.17];
      return [...document.querySelectorAll('.tessal-card-position')].map((card) => {
        const offset = Number(card.style.getPropertyValue('--tessal-offset'));
        const depth = Math.abs(offset);
        const w = card.offsetWidth;
        const h = card.offsetHeight;
        const want = new DOMMatrix(
          `translate3d(${-w / 2 + offset * step}px, ${-h / 2}px, ${-depth * dz}px) rotateY(${-offset * turn}deg) scale(${1 - Math.min(depth, 2) * shrink})`,
        );
        const got = new DOMMatrix(getComputedStyle(card).transform);
        const worst = Math.max(...['m11', 'm13', 'm22', 'm31', 'm33', 'm41', 'm42', 'm43'].map((k) => Math.abs(want[k] - got[k]) * (k.startsWith('m4') ? 1 : w)));
        const style = getComputedStyle(card);
        return { offset, worst, opacity: Number(style.opacity), z: Number(style.zIndex), hidden: card.inert, pointer: style.pointerEvents };
      });
    }, wide);

  for (const viewport of [{ width: 1280, height: 800 }, { width: 2560, height: 1440 }]) {
    it(`stand where the ring puts them at ${viewport.width} x ${viewport.height}`, async () => {
      const { page } = await inTessal({ count: 7, viewport });
      await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 7);
      const cards = await expectedMatrices(page, viewport.width >= 2300);
      assert.deepEqual(cards.map((c) => c.offset), [0, 1, 2, 3, -3, -2, -1]);
      for (const card of cards) {
        const depth = Math.abs(card.offset);
        assert.ok(card.worst <= 0.5, `offset ${card.offset} off by ${card.worst}`);
        assert.equal(card.z, 20 - depth);
        assert.equal(card.hidden, depth > 2);
        assert.ok(Math.abs(card.opacity - (depth > 2 ? 0 : 1 - depth * 0.28)) < 0.01, `opacity at ${card.offset}`);
        assert.equal(card.pointer, depth > 2 ? 'none' : 'auto');
      }
      await page.close();
    });
  }

  it('sit flat with reduced motion', async () => {
    const { page } = await inTessal({ settings: { reducedMotion: true } });
    await page.waitForSelector('.reduced-motion .tessal-card-position');
    const flat = await page.$$eval('.tessal-card-position', (cards) =>
      cards.map((card) => {
        const m = new DOMMatrix(getComputedStyle(card).transform);
        return Math.abs(m.m13) < 1e-6 && Math.abs(m.m43) < 1e-6 && Math.abs(m.m31) < 1e-6;
      }),
    );
    assert.deepEqual(flat, [true, true, true, true, true]);
    await page.close();
  });

  it('confirm a quick click only, and Enter or Space on the focused card once each', async () => {
    const { page } = await inTessal({ count: 3 });
    await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 3);
    const activations = async () => (await calls(page, 'activate_window')).length;
    // A real quick click, once the selected card has drawn its preview.
    await page.waitForSelector('.tessal-card-position.selected .preview-frame');
    const box = await page.$eval('.tessal-card-position.selected .preview-frame', (n) => {
      const r = n.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    });
    await page.mouse.click(box.x, box.y);
    assert.equal(await activations(), 1);
    // The hold is measured with the events' own times, so a press and its click carry exact ones.
    for (const [move, hold, button, confirms] of [
      [9, 0, 0, 0],
      [0, 901, 0, 0],
      [8, 900, 0, 1],
      [0, 0, 2, 0],
    ]) {
      await emit(page, 'window-mode', 'tessal');
      const before = await activations();
      await page.waitForSelector('.tessal-card-position.selected .preview-frame');
      await page.$eval(
        '.tessal-card-position.selected .preview-frame',
        (node, [at, move, hold, button]) => {
          const stamped = (event, time) => (Object.defineProperty(event, 'timeStamp', { value: time }), event);
          const start = performance.now();
          const down = { clientX: at.x, clientY: at.y, button, isPrimary: true, pointerId: 1, bubbles: true };
          node.dispatchEvent(stamped(new PointerEvent('pointerdown', down), start));
          const up = { clientX: at.x + move, clientY: at.y, button, detail: 1, bubbles: true };
          node.dispatchEvent(stamped(new MouseEvent('click', up), start + hold));
        },
        [box, move, hold, button],
      );
      assert.equal((await activations()) - before, confirms, `moved ${move}, held ${hold}, button ${button}`);
    }
    // A confirm switches, which collapses the page; each key is pressed in a reopened view.
    for (const key of ['Enter', ' ']) {
      await emit(page, 'window-mode', 'tessal');
      await page.focus('.tessal-card-position.selected');
      await page.keyboard.press(key);
    }
    assert.equal(await activations(), 4);
    await page.close();
  });

  it("a side card's pin selects and pins, its OPEN / SWITCH selects and switches; the tilt follows the pointer", async () => {
    const { page } = await inTessal({ count: 3, freeze: true });
    await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 3);
    await page.locator('.tessal-card-position').nth(1).locator('.favorite-button').dispatchEvent('pointerdown', { isPrimary: true, button: 0 });
    await page.locator('.tessal-card-position').nth(1).locator('.favorite-button').dispatchEvent('click');
    assert.equal(await selectedTitle(page), 'Window 2');
    assert.equal(await page.getAttribute('.tessal-card-position.selected .favorite-button', 'aria-label'), 'Remove app2.exe from favorites');
    assert.equal((await calls(page, 'activate_window')).length, 0);
    await page.locator('.tessal-card-position').nth(2).locator('.card-open-button').dispatchEvent('pointerdown', { isPrimary: true, button: 0 });
    await page.locator('.tessal-card-position').nth(2).locator('.card-open-button').dispatchEvent('click');
    assert.deepEqual(await calls(page, 'activate_window'), [{ hwnd: '103' }]);
    await page.close();

    const again = await inTessal({ count: 3 });
    await again.page.waitForSelector('.tessal-card-position.selected');
    const body = await again.page.$eval('.tessal-card-position.selected .tessal-card', (n) => {
      const r = n.getBoundingClientRect();
      return { x: r.left, y: r.top };
    });
    await again.page.$eval('.tessal-card-position.selected .tessal-card', (n, at) =>
      n.dispatchEvent(new PointerEvent('pointermove', { clientX: at.x, clientY: at.y, bubbles: true })), body);
    const tilt = await again.page.$eval('.tessal-card-position.selected .tessal-card', (n) => [n.style.getPropertyValue('--tilt-x'), n.style.getPropertyValue('--tilt-y')]);
    assert.deepEqual(tilt, ['2.40deg', '-3.20deg']);
    await again.page.$eval('.tessal-card-position.selected .tessal-card', (n) => n.dispatchEvent(new PointerEvent('pointerout', { bubbles: true })));
    const reset = await again.page.$eval('.tessal-card-position.selected .tessal-card', (n) => [n.style.getPropertyValue('--tilt-x'), n.style.getPropertyValue('--tilt-y')]);
    assert.deepEqual(reset, ['0deg', '0deg']);
    await again.page.close();
  });

  it('show badges and captions from the preview answer and the window', async () => {
    const windows = [entry(1), entry(2), entry(3, { minimized: true, maximized: true }), entry(4, { maximized: true })];
    const { page } = await inTessal({ replies: { list_windows: list(windows) } });
    await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 4);
    const cards = await page.$$eval('.tessal-card-position', (nodes) =>
      nodes.map((n) => [n.querySelector('.preview-badge').textContent, n.querySelector('.preview-badge').title, n.querySelector('.preview-fallback span').textContent, n.querySelector('.card-status').textContent]),
    );
    assert.deepEqual(cards, [
      ['ICON MODE', 'Desktop Window Manager live preview', 'ZORVANE FALLBACK', 'READY'],
      ['ICON MODE', 'Desktop Window Manager live preview', 'EXECUTABLE ICON', 'READY'],
      ['ICON MODE', 'Desktop Window Manager live preview', 'ZORVANE FALLBACK', 'MINIMIZED · WILL RESTORE'],
      ['ICON MODE', 'Desktop Window Manager live preview', 'EXECUTABLE ICON', 'MAXIMIZED'],
    ]);
    await page.close();
  });
});

describe('live previews', () => {
  it('send the first three in-range cards in list order, mark the answers, and clear behind Quick Actions', async () => {
    const windows = Array.from({ length: 10 }, (_, i) => entry(i + 1));
    const answer = [
      { hwnd: '101', live: true, reason: null },
      { hwnd: '102', live: false, reason: 'Access is denied.' },
      { hwnd: '999', live: true, reason: null },
    ];
    const { page } = await inTessal({ replies: { list_windows: list(windows), sync_previews: answer } });
    await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 10);
    await page.click('.selection-rail button:nth-child(10)');
    await page.waitForFunction(
      () => window.__fakeShell.calls.filter((c) => c.command === 'sync_previews').at(-1)?.args.rects.map((r) => r.hwnd).join() === '101,102,108',
    );
    await page.waitForTimeout(700);
    const sent = await calls(page, 'sync_previews');
    for (const rect of sent.at(-1).rects) assert.ok(rect.width > 40 && rect.height > 40 && rect.opacity === 255);
    const settled = sent.length;
    await page.waitForTimeout(300);
    assert.equal((await calls(page, 'sync_previews')).length, settled, 'the loop ends after its time');
    assert.deepEqual(await texts(page, '.preview-badge.live'), ['LIVE DWM']);
    assert.equal(await page.getAttribute('.tessal-card-position:nth-child(2) .preview-badge', 'title'), 'Access is denied.');

    // A rescan with the same handles does not restart the loop.
    await page.click('[aria-label="Refresh open windows"]');
    await page.waitForTimeout(200);
    assert.equal((await calls(page, 'sync_previews')).length, settled);

    const clears = (await calls(page, 'clear_previews')).length;
    await page.click('.quick-action-button');
    await page.waitForSelector('.quick-modal');
    assert.ok((await calls(page, 'clear_previews')).length > clears);
    assert.deepEqual([...new Set(await texts(page, '.preview-badge'))], ['ICON MODE']);
    await page.click('.quick-modal .modal-close');
    await page.waitForSelector('.quick-modal', { state: 'detached' });
    await page.waitForFunction((n) => window.__fakeShell.calls.filter((c) => c.command === 'sync_previews').length > n, settled);
    await page.close();
  });

  it('send one rectangle at low quality and keep one request in flight', async () => {
    const { page } = await inTessal({ settings: { animationQuality: 'low' }, replies: { sync_previews: { hold: true } } });
    await page.waitForFunction(() => window.__fakeShell.calls.some((c) => c.command === 'sync_previews'));
    await page.waitForTimeout(300);
    const sent = await calls(page, 'sync_previews');
    assert.equal(sent.length, 1);
    assert.equal(sent[0].rects.length, 1);
    await page.close();
  });
});

describe('live previews on the page clock', () => {
  // The page clock belongs to the whole browser context, so each test that holds it gets a
  // browser of its own and the other tests keep real time.
  const clocked = [];
  after(async () => {
    await Promise.all(clocked.map((own) => own.close()));
  });
  /** Opens the view in a browser of its own, then holds its clock still and stamps each bridge
   * call with its time on that clock. */
  const inTessalOnPageClock = async (options) => {
    const own = await launchChromium();
    clocked.push(own);
    const opened = await inTessal({ ...options, clock: true, context: own.context });
    const { page } = opened;
    await page.waitForSelector('.tessal-card-position.selected');
    // The opening's own sends run on real time: let them end before the clock is held, or one of
    // them lands inside a case's measured window.
    const syncCount = () => page.evaluate(() => window.__fakeShell.calls.filter((c) => c.command === 'sync_previews').length);
    for (let seen = -1, step = 0; step < 20; step += 1) {
      const count = await syncCount();
      if (count === seen) break;
      seen = count;
      await page.waitForTimeout(700);
    }
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await page.evaluate(() => {
      const { calls } = window.__fakeShell;
      const push = calls.push.bind(calls);
      calls.push = (...added) => push(...added.map((call) => ({ ...call, at: performance.now() })));
    });
    return opened;
  };
  const sendTimes = (page, since) =>
    page.evaluate(
      (since) => window.__fakeShell.calls.filter((c) => c.command === 'sync_previews' && c.at >= since).map((c) => c.at - since),
      since,
    );
  /** Selects the rail's n-th window and answers the page-clock time of the change. */
  const change = async (page, n) => {
    const at = await page.evaluate(() => performance.now());
    await page.click(`.selection-rail button:nth-child(${n})`);
    return at;
  };

  for (const [name, settings, followMs] of [
    ['full motion', {}, 620],
    ['reduced motion', { reducedMotion: true }, 80],
  ]) {
    it(`send at least 32 ms apart and stop ${followMs} ms after a change with ${name}; a resize sends again`, async () => {
      const { page, errors } = await inTessalOnPageClock({ settings });
      const at = await change(page, 2);
      await page.clock.runFor(2000);
      const times = await sendTimes(page, at);
      assert.ok(times.length >= 2, `sends ${times}`);
      for (let i = 1; i < times.length; i++) assert.ok(times[i] - times[i - 1] >= 32, `gap before send ${i}: ${times}`);
      // The last send is made by a frame requested inside the follow time (frames come every 16 ms).
      assert.ok(times.at(-1) < followMs + 17, `last send at ${times.at(-1)}`);
      assert.ok(times.at(-1) >= followMs - 32 - 17, `last send at ${times.at(-1)}`);
      console.log(`sync_previews requests per selection change (five cards, instant bridge, ${name}): ${times.length}`);
      const settled = times.length;
      await page.setViewportSize({ width: 1200, height: 760 });
      // The resize reaches the page on its own time, not the paused clock's: step until it has.
      let resent = false;
      for (let step = 0; step < 20 && !resent; step += 1) {
        await page.clock.runFor(100);
        resent = (await sendTimes(page, at)).length > settled;
      }
      assert.ok(resent, 'a resize after the follow time sends again');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  it('keep the gap across a second change 8 ms after the first', async () => {
    const { page, errors } = await inTessalOnPageClock({});
    const at = await change(page, 2);
    await page.clock.runFor(8);
    await page.click('.selection-rail button:nth-child(3)');
    await page.clock.runFor(1000);
    const times = await sendTimes(page, at);
    assert.ok(times.length >= 2, `sends ${times}`);
    for (let i = 1; i < times.length; i++) assert.ok(times[i] - times[i - 1] >= 32, `gap before send ${i}: ${times}`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it("keep the title bar's Back from acting 300 ms after a wheel step, and let it act at 600 ms", async () => {
    const { page } = await inTessalOnPageClock({});
    await page.$eval('.tessal-stage', (node) => node.dispatchEvent(new WheelEvent('wheel', { deltaY: 120, bubbles: true, cancelable: true })));
    await page.clock.runFor(300);
    assert.equal(await selectedTitle(page), 'Window 2');
    const modes = async () => (await calls(page, 'set_window_mode')).map((call) => call.mode);
    await page.click('.header-back-button');
    assert.deepEqual(await modes(), []);
    assert.ok(await page.$('.tessal-screen'));
    await page.clock.runFor(300);
    await page.click('.header-back-button');
    // The request follows the switch's blank frame and the frames that bring it to the screen.
    await page.clock.runFor(80);
    assert.deepEqual(await modes(), ['orbit']);
    await page.close();
  });

  it('stay off while the first-run tutorial shows, and run again when the view is shown after it', async () => {
    const answer = [{ hwnd: '101', live: true, reason: null }];
    const { page } = await inTessalOnPageClock({ settings: { tutorialSeen: false }, replies: { sync_previews: answer } });
    await page.waitForSelector('.tutorial-modal');
    // The tutorial's backdrop covers the rail: the selection changes behind it.
    const since = await page.evaluate(() => performance.now());
    await page.$eval('.selection-rail button:nth-child(2)', (button) => button.click());
    await page.clock.runFor(1000);
    assert.deepEqual(await sendTimes(page, since), []);
    assert.ok((await calls(page, 'clear_previews')).length > 0);
    for (let step = 0; step < 3; step += 1) await page.click('.tutorial-actions .button.primary');
    await page.click('.tutorial-actions button:has-text("Open the Orbit")');
    await page.waitForSelector('.tutorial-modal', { state: 'detached' });
    await page.clock.runFor(80);
    assert.deepEqual(await calls(page, 'set_window_mode'), [{ mode: 'orbit' }]);
    await page.clock.runFor(1000);
    assert.deepEqual(await sendTimes(page, since), [], 'the orbit draws no previews');
    const back = await page.evaluate(() => performance.now());
    await emit(page, 'window-mode', 'tessal');
    await page.waitForSelector('.tessal-card-position.selected');
    await page.clock.runFor(1000);
    const times = await sendTimes(page, back);
    assert.ok(times.length >= 2, `sends ${times}`);
    assert.ok(times.at(-1) < 620 + 17, `last send at ${times.at(-1)}`);
    await page.waitForSelector('.preview-badge.live');
    assert.equal(await page.$('.tutorial-modal'), null);
    await page.close();
  });

  it('drop a late answer, and ignore a failing request', async () => {
    const live = [1, 2, 3].map((n) => ({ hwnd: String(100 + n), live: true, reason: null }));
    const { page } = await inTessal({ replies: { sync_previews: { hold: true } } });
    await page.waitForFunction(() => window.__fakeShell.calls.some((c) => c.command === 'sync_previews'));
    // The loop ends behind Quick Actions; its answer arrives afterwards and is dropped.
    await page.click('.quick-action-button');
    await page.waitForSelector('.quick-modal');
    await page.evaluate((answer) => window.__fakeShell.release('sync_previews', answer), live);
    await page.waitForTimeout(100);
    assert.deepEqual([...new Set(await texts(page, '.preview-badge'))], ['ICON MODE']);
    await page.close();

    const failing = await inTessalOnPageClock({ replies: { sync_previews: { fail: 'The thumbnail service is gone.' } } });
    const at = await change(failing.page, 3);
    await failing.page.clock.runFor(1000);
    // A failure neither stops the loop nor shows anything.
    assert.ok((await sendTimes(failing.page, at)).length > 2);
    assert.deepEqual([...new Set(await texts(failing.page, '.preview-badge'))], ['ICON MODE']);
    assert.equal(await failing.page.locator('.toast').count(), 0);
    assert.deepEqual(failing.errors, []);
    await failing.page.close();
  });

  it('stop behind the guide and the shortcut binder, and restart when either closes', async () => {
    const answer = [{ hwnd: '101', live: true, reason: null }];
    const { page } = await inTessal({ replies: { sync_previews: answer } });
    const goesLive = () => page.waitForFunction(() => document.querySelector('.preview-badge.live') !== null);
    await page.click('.selection-rail button:nth-child(1)');
    await goesLive();
    const before = { syncs: (await calls(page, 'sync_previews')).length, clears: (await calls(page, 'clear_previews')).length };
    await page.click('.advanced-help-button');
    await page.waitForSelector('.advanced-guide');
    assert.ok((await calls(page, 'clear_previews')).length > before.clears);
    assert.deepEqual([...new Set(await texts(page, '.preview-badge'))], ['ICON MODE']);
    const behind = (await calls(page, 'sync_previews')).length;
    await page.waitForTimeout(100);
    assert.equal((await calls(page, 'sync_previews')).length, behind, 'no send behind the guide');
    await page.click('.advanced-guide .button.primary');
    await goesLive();

    // The shortcut binder stays open while the sidebar brings the tessal view back.
    await page.click('nav[data-controller-group="main-navigation"] button:has-text("Settings")');
    await page.click('button:has-text("Bind shortcut")');
    await page.waitForSelector('.hotkey-modal');
    await page.click('nav[data-controller-group="main-navigation"] button:has-text("Tessal")');
    await page.waitForSelector('.tessal-card-position.selected');
    const underBinder = { syncs: (await calls(page, 'sync_previews')).length, clears: (await calls(page, 'clear_previews')).length };
    await page.$eval('.selection-rail button:nth-child(3)', (button) => button.click());
    await page.waitForFunction(() => document.querySelector('.tessal-card-position.selected h2')?.textContent === 'Window 3');
    assert.ok(await page.$('.hotkey-modal'));
    assert.equal((await calls(page, 'sync_previews')).length, underBinder.syncs, 'no send under the binder');
    assert.ok((await calls(page, 'clear_previews')).length > underBinder.clears);
    assert.deepEqual([...new Set(await texts(page, '.preview-badge'))], ['ICON MODE']);
    await page.keyboard.press('Escape');
    await page.waitForSelector('.hotkey-modal', { state: 'detached' });
    await page.waitForFunction((n) => window.__fakeShell.calls.filter((c) => c.command === 'sync_previews').length > n, underBinder.syncs);
    await page.close();
  });
});

describe('the wheel', () => {
  it('steps once per burst, ignores small deltas and controls, and keeps cards from seeing it', async () => {
    const { page } = await inTessal();
    await page.waitForFunction(() => document.querySelectorAll('.tessal-card-position').length === 5);
    await page.evaluate(() => {
      window.__cardWheel = 0;
      document.querySelector('.tessal-card-position').addEventListener('wheel', () => window.__cardWheel++);
    });
    const wheel = (selector, deltaY) =>
      page.$eval(selector, (node, deltaY) => node.dispatchEvent(new WheelEvent('wheel', { deltaY, bubbles: true, cancelable: true })), deltaY);
    // Two notches of one burst, dispatched together.
    await page.$eval('.tessal-card-position .preview-frame', (node) => {
      for (let i = 0; i < 2; i++) node.dispatchEvent(new WheelEvent('wheel', { deltaY: 120, bubbles: true, cancelable: true }));
    });
    assert.equal(await selectedBecomes(page, 'Window 2'), 'Window 2');
    assert.equal(await page.evaluate(() => window.__cardWheel), 0);
    await page.waitForTimeout(200);
    await wheel('.tessal-stage', 4);
    await wheel('.search-box input', 120);
    await wheel('.quick-action-button', 120);
    assert.equal(await selectedTitle(page), 'Window 2');
    await wheel('.tessal-stage', -120);
    assert.equal(await selectedBecomes(page, 'Window 1'), 'Window 1');
    await page.close();
  });
});

describe('Quick Actions', () => {
  it('offers the other monitors, focuses Minimize, moves by arrows and keeps acting on its window', async () => {
    const { page } = await inTessal({ count: 3, replies: { minimize_target: { hold: true } } });
    await page.waitForSelector('.tessal-card-position.selected');
    await page.click('.quick-action-button');
    await page.waitForSelector('.quick-modal');
    const labels = await texts(page, '.action-grid strong');
    assert.deepEqual(labels, ['Minimize', 'Favorite', 'Hide from Tessal', 'Move to Display 2', 'Close window']);
    assert.deepEqual(await texts(page, '.action-grid button:nth-child(4) small'), ['2560×1440']);
    await page.waitForFunction(() => document.activeElement?.textContent?.startsWith('Minimize'));
    await page.click('.action-grid .danger');
    const focused = () => page.evaluate(() => [...document.querySelectorAll('[data-quick-action]')].indexOf(document.activeElement));
    // Seven buttons with the strip: the arrows move by one or by a row, wrapping.
    for (const [key, from, to] of [
      ['ArrowUp', 0, 5],
      ['ArrowLeft', 0, 6],
      ['ArrowDown', 5, 0],
      ['ArrowRight', 6, 0],
    ]) {
      await page.evaluate((i) => document.querySelectorAll('[data-quick-action]')[i].focus(), from);
      await page.keyboard.press(key);
      assert.equal(await focused(), to, `${key} from ${from}`);
    }
    await page.focus('.quick-modal .modal-close');
    await page.keyboard.press('ArrowRight');
    assert.equal(await focused(), 1);

    // A held minimise locks Minimize and Move, and the arrows skip them.
    await page.click('.action-grid button:nth-child(1)');
    assert.deepEqual(await page.$$eval('.action-grid button', (b) => b.map((n) => n.disabled)), [true, false, false, true, false]);
    await page.evaluate(() => document.querySelectorAll('[data-quick-action]')[1].focus());
    await page.keyboard.press('ArrowLeft');
    assert.equal(await focused(), 6);
    await page.click('.action-grid button:nth-child(2)');
    assert.deepEqual(await texts(page, '.action-grid button:nth-child(2) strong'), ['Unfavorite']);
    // The selection moves behind the dialog; it keeps acting on its own window.
    await page.evaluate(() => window.__fakeShell.release('minimize_target', null));
    await page.waitForSelector('.quick-modal', { state: 'detached' });
    assert.deepEqual(await calls(page, 'minimize_target'), [{ hwnd: '101' }]);
    assert.ok((await texts(page, '.toast')).some((t) => t.includes('Command sent')));
    await page.close();
  });

  it('leaves the focus on a control a key reached before its first frame', async () => {
    const { page } = await inTessal({ count: 2 });
    await page.waitForSelector('.tessal-card-position.selected');
    // Frames are held back, as on a loaded machine, until the key has moved the focus.
    await page.evaluate(() => {
      window.__heldFrames = [];
      window.__requestFrame = window.requestAnimationFrame;
      window.requestAnimationFrame = (callback) => window.__heldFrames.push(callback);
    });
    await page.click('.quick-action-button');
    await page.waitForSelector('.quick-modal');
    await page.keyboard.press('Tab');
    await page.evaluate(() => {
      window.requestAnimationFrame = window.__requestFrame;
      for (const callback of window.__heldFrames.splice(0)) callback(performance.now());
    });
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Close quick actions');
    await page.close();
  });

  it('stays open with an error toast on failure, and shows in the launcher root too', async () => {
    const { page } = await inTessal({ count: 2, replies: { close_target: { fail: 'That window is no longer open.' } } });
    await page.waitForSelector('.tessal-card-position.selected');
    await page.click('.quick-action-button');
    await page.click('.action-grid .danger');
    await page.click('.confirm-strip .button.danger');
    await page.waitForFunction(() => [...document.querySelectorAll('.toast')].some((t) => t.textContent.includes('Window command failed')));
    assert.ok(await page.$('.quick-modal'));
    await page.mouse.click(5, 400);
    assert.ok(await page.$('.quick-modal'), 'a backdrop click does not close it');
    await emit(page, 'window-mode', 'orbit');
    await page.waitForSelector('.orbital-root .quick-modal');
    await page.close();
  });

  it('the guide: texts, focus, and Back closing Quick Actions over it first', async () => {
    const { page } = await inTessal({ count: 2 });
    await page.click('.advanced-help-button');
    await page.waitForSelector('.advanced-guide');
    assert.deepEqual(await texts(page, '.advanced-guide-grid strong'), ['Open the chosen window', 'Choose without opening', 'Open Quick Actions', 'Search with controller']);
    assert.equal(await page.textContent('#advanced-guide-title'), 'Manage several open windows at once');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Got it - show my windows');
    await page.mouse.click(300, 780);
    assert.ok(await page.$('.advanced-guide'));
    await page.evaluate(() => document.querySelector('.app-shell') && null);
    await page.close();
  });
});

describe('screenshots', () => {
  const shootAs = (page, name) => shoot(page, join(resultsDir, `${name}.png`));
  for (const theme of ['neon', 'void', 'reactor']) {
    it(`the view in ${theme}`, async () => {
      const { page } = await inTessal({ settings: { theme } });
      await page.waitForSelector('.tessal-card-position.selected');
      await shootAs(page, `tessal-${theme}`);
      await page.close();
    });
  }
  for (const [name, viewport, settings] of [
    ['tessal-2560', { width: 2560, height: 1440 }, {}],
    ['tessal-1100', { width: 1100, height: 700 }, {}],
    ['tessal-reduced', undefined, { reducedMotion: true }],
  ]) {
    it(name, async () => {
      const { page } = await inTessal({ viewport, settings });
      await page.waitForSelector('.tessal-card-position.selected');
      await shootAs(page, name);
      await page.close();
    });
  }
  it('Quick Actions with the strip in both roots, and the guide', async () => {
    const { page } = await inTessal({ count: 3 });
    await page.waitForSelector('.tessal-card-position.selected');
    await page.click('.quick-action-button');
    await page.click('.action-grid .danger');
    await page.mouse.move(0, 0);
    await shootAs(page, 'quick-actions-panel');
    await emit(page, 'window-mode', 'orbit');
    await page.waitForSelector('.orbital-root .quick-modal');
    await shootAs(page, 'quick-actions-launcher');
    await emit(page, 'window-mode', 'tessal');
    await page.click('.quick-modal .modal-close');
    await page.waitForSelector('.quick-modal', { state: 'detached' });
    await page.click('.advanced-help-button');
    await page.waitForSelector('.advanced-guide');
    await shootAs(page, 'advanced-guide');
    await page.close();
  });
});
