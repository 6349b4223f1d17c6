// The frame, its stylesheet and its toasts in Chromium, against the production build: the design
// preview and a fake desktop shell injected before load.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { base, browser, calls, emit, openWithShell, withBrowser } from './frameHarness.mjs';
import { shoot } from './screenshots.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results');

withBrowser();

const open = (options) => openWithShell(browser.context, base, options);
const rootClass = (page) => page.evaluate(() => document.getElementById('root').firstElementChild?.className ?? '');
const nextFrame = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));

async function inPanel(options) {
  const opened = await open(options);
  await emit(opened.page, 'window-mode', 'panel');
  await opened.page.waitForSelector('.app-shell');
  return opened;
}

describe('roots', () => {
  it('design preview starts in the orbital root, then opens the first-run panel', async () => {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.addInitScript(() => {
      window.__firstRoot = null;
      new MutationObserver(() => {
        window.__firstRoot ??= document.getElementById('root')?.firstElementChild?.className ?? null;
      }).observe(document, { childList: true, subtree: true });
    });
    await page.goto(base);
    await page.waitForSelector('.app-shell.window-mode-panel', { state: 'attached' });
    await page.waitForFunction(() => !document.querySelector('.loading-gate'));
    assert.equal(await page.evaluate(() => window.__firstRoot), 'orbital-root theme-neon quality-high');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('follows the mode and visibility events', async () => {
    const { page, errors } = await open();
    assert.equal(await rootClass(page), 'background-controller-host');
    await emit(page, 'tessal-open');
    await page.waitForSelector('.orbital-root');
    await emit(page, 'window-mode', 'tessal');
    await page.waitForSelector('.app-shell.window-mode-tessal');
    await emit(page, 'tessal-hidden');
    await page.waitForSelector('.background-controller-host');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('shows the panel shell on the first run', async () => {
    const { page } = await open({ settings: { tutorialSeen: false } });
    await page.waitForSelector('.app-shell.window-mode-panel');
    await page.close();
  });
});

describe('loading gate', () => {
  it('covers the whole page, toasts included, until the settings load', async () => {
    const { page } = await open({ replies: { get_settings: { hold: true } } });
    await emit(page, 'window-mode', 'panel');
    await emit(page, 'zorvane-notification', 'A notice under the gate.');
    await page.waitForSelector('.app-shell .loading-gate');
    const covered = await page.evaluate(() => {
      const toast = document.querySelector('.toast').getBoundingClientRect();
      const points = [
        [5, 5],
        [640, 400],
        [1275, 795],
        [toast.x + toast.width / 2, toast.y + toast.height / 2],
      ];
      return points.map(([x, y]) => document.elementFromPoint(x, y)?.closest('.loading-gate') !== null);
    });
    assert.deepEqual(covered, [true, true, true, true]);
    await page.evaluate(() => window.__fakeShell.release('get_settings', { tutorialSeen: true }));
    await page.waitForFunction(() => !document.querySelector('.loading-gate'));
    await page.close();
  });

  it('is a dark disc with the logo at 65% in the compact root', async () => {
    const { page } = await open({ replies: { get_settings: { hold: true } }, viewport: { width: 56, height: 56 } });
    await emit(page, 'dock-compact');
    const gate = await page.waitForSelector('.compact-loading');
    const look = await gate.evaluate((element) => {
      const style = getComputedStyle(element);
      // Layout sizes, not the box on screen, which the logo's pulse scales.
      const logo = getComputedStyle(element.querySelector('img'));
      return { radius: style.borderRadius, background: style.backgroundColor, logo: [logo.width, logo.height].map((size) => Math.round(parseFloat(size) * 10) / 10) };
    });
    assert.deepEqual(look, { radius: '50%', background: 'rgba(5, 3, 8, 0.91)', logo: [36.4, 36.4] });
    await page.close();
  });
});

describe('title bar', () => {
  it('drags from the brand block and pills, never from its buttons', async () => {
    const { page } = await inPanel();
    const centre = (selector) =>
      page.$eval(selector, (element) => {
        const box = element.getBoundingClientRect();
        return [box.x + box.width / 2, box.y + box.height / 2];
      });
    const press = async (selector) => {
      const before = (await calls(page, 'window.start_dragging')).length;
      const [x, y] = await centre(selector);
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.up();
      return (await calls(page, 'window.start_dragging')).length - before;
    };
    assert.equal(await press('.title-brand strong'), 1);
    assert.equal(await press('.title-brand img'), 1);
    assert.equal(await press('.local-pill'), 1);
    assert.equal(await press('.window-controls button:nth-child(1)'), 0);
    assert.equal(await press('.window-controls .close'), 0);
    await emit(page, 'window-mode', 'panel');
    await page.waitForSelector('.app-shell');
    assert.equal(await press('.header-back-button'), 0);
    await page.close();
  });

  it('sends the window commands of its buttons', async () => {
    const { page } = await inPanel();
    await page.click('button[aria-label="Minimize Tessal"]');
    await page.click('button[aria-label="Hide Tessal to tray"]');
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'hide_to_tray'));
    assert.deepEqual(await calls(page, 'minimize_tessal'), [{}]);
    assert.deepEqual(await calls(page, 'hide_to_tray'), [{}]);
    await emit(page, 'window-mode', 'panel');
    await page.click('button[aria-label="Close Tessal and return"]');
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'cancel_tessal'));
    await page.close();
  });

  it('shows the view and the settings tab in its location text', async () => {
    const { page } = await inPanel();
    const location = () => page.textContent('.title-brand span');
    assert.equal(await location(), 'COMMAND LAYER · v0.4.2 · TESSAL');
    for (const [label, text] of [
      ['Favorites', 'COMMAND LAYER · v0.4.2 · FAVORITES'],
      ['Workspaces', 'COMMAND LAYER · v0.4.2 · WORKSPACES'],
      ['Settings', 'COMMAND LAYER · v0.4.2 · SETTINGS / GENERAL'],
      ['Tessal', 'COMMAND LAYER · v0.4.2 · TESSAL'],
    ]) {
      await page.click(`.sidebar nav button[aria-label="${label}"]`);
      // A switch between the tessal and the panel mode draws nothing for a moment.
      await page.waitForFunction((expected) => document.querySelector('.title-brand span')?.textContent === expected, text);
      assert.equal(await page.textContent('.sidebar nav button.active'), label);
    }
    await emit(page, 'navigate', 'settings');
    await page.waitForFunction(() => document.querySelector('.title-brand span').textContent.endsWith('SETTINGS / GENERAL'));
    await page.close();
  });
});

describe('toasts', () => {
  it('shows a native notice and a failed command message unchanged', async () => {
    const failure = 'The Tessal window is not available: Access is denied. (0x80070005)';
    const { page } = await inPanel({ replies: { cancel_tessal: { fail: failure } } });
    const notice = 'Settings were reset after validation failed: settings JSON is malformed. A local backup was preserved.';
    await emit(page, 'zorvane-notification', notice);
    await page.click('button[aria-label="Close Tessal and return"]');
    await page.waitForSelector('.toast.error');
    const shown = await page.$$eval('.toast', (toasts) => toasts.map((toast) => [toast.className, toast.querySelector('strong').textContent, toast.querySelector('p').textContent]));
    assert.deepEqual(shown, [
      ['toast warning', 'Zorvane', notice],
      ['toast error', 'Could not return', failure],
    ]);
    await page.close();
  });

  it('keeps the four newest, newest in the corner, each for 5.2 s', async () => {
    const { page } = await inPanel();
    for (let i = 1; i <= 5; i += 1) await emit(page, 'zorvane-notification', `notice ${i}`);
    await page.waitForFunction(() => document.querySelectorAll('.toast').length === 4);
    const layout = await page.evaluate(() => {
      const region = document.querySelector('.toast-region').getBoundingClientRect();
      const toasts = Array.from(document.querySelectorAll('.toast'));
      const boxes = toasts.map((toast) => toast.getBoundingClientRect());
      const gapY = (boxes[0].bottom + boxes[1].top) / 2;
      const inGap = document.elementFromPoint(boxes[0].x + 20, gapY);
      return {
        texts: toasts.map((toast) => toast.querySelector('p').textContent),
        right: innerWidth - region.right,
        bottom: innerHeight - region.bottom,
        width: region.width,
        ordered: boxes.every((box, i) => i === 0 || box.top > boxes[i - 1].top),
        gapReachesBelow: inGap !== null && !inGap.closest('.toast-region'),
        // The layout width, not the painted box, which the entrance animation scales.
        iconWidth: parseFloat(getComputedStyle(toasts[0].querySelector('span svg')).width),
        iconColour: getComputedStyle(toasts[0].querySelector('span')).color,
      };
    });
    assert.deepEqual(layout, {
      texts: ['notice 2', 'notice 3', 'notice 4', 'notice 5'],
      right: 18,
      bottom: 18,
      width: 360,
      ordered: true,
      gapReachesBelow: true,
      iconWidth: 16,
      iconColour: 'rgb(255, 196, 90)',
    });
    await new Promise((resolve) => setTimeout(resolve, 5400));
    assert.equal(await page.$$eval('.toast', (toasts) => toasts.length), 0);
    await page.close();
  });

  it('colours the icon holder by tone and follows the theme', async () => {
    const { page } = await inPanel({ settings: { theme: 'void' } });
    await page.evaluate(() => {
      const region = document.querySelector('.toast-region');
      region.insertAdjacentHTML(
        'beforeend',
        ['success', 'error', 'warning', 'info', 'loud'].map((tone) => `<div class="toast ${tone}"><span></span><div></div></div>`).join(''),
      );
    });
    const holders = await page.$$eval('.toast > span', (spans) =>
      spans.map((span) => [getComputedStyle(span).color, getComputedStyle(span).backgroundColor]),
    );
    assert.deepEqual(holders, [
      ['rgb(127, 168, 92)', 'rgba(127, 168, 92, 0.08)'],
      ['rgb(255, 79, 123)', 'rgba(255, 79, 123, 0.047)'],
      ['rgb(255, 196, 90)', 'rgba(255, 196, 90, 0.05)'],
      ['rgb(167, 151, 178)', 'rgba(255, 255, 255, 0.03)'],
      ['rgb(167, 151, 178)', 'rgba(255, 255, 255, 0.03)'],
    ]);
    await page.close();
  });

  it('narrows the region in the orbital root', async () => {
    const { page } = await open({ viewport: { width: 300, height: 400 } });
    await emit(page, 'tessal-open');
    await page.waitForSelector('.orbital-root .toast-region', { state: 'attached' });
    assert.equal(await page.$eval('.toast-region', (region) => region.getBoundingClientRect().width), 270);
    await page.close();
  });
});

const tokenNames = ['--purple', '--purple-bright', '--purple-rgb', '--green', '--green-bright', '--green-rgb', '--panel', '--panel-2', '--bg', '--line', '--text', '--muted', '--danger', '--warning'];
const shared = ['#07050b', '#ffffff17', '#f7f2ff', '#948ba5', '#ff4f7b', '#ffc45a'];
const tokens = {
  neon: ['#b244ff', '#d39aff', '178,68,255', '#9dff3b', '#d3ff91', '157,255,59', '#100c17', '#171020', ...shared],
  void: ['#8a5ab3', '#b69bcc', '138,90,179', '#7fa85c', '#aacb8d', '127,168,92', '#0d0b11', '#121016', ...shared],
  reactor: ['#cb37ff', '#efabff', '203,55,255', '#b4ff2b', '#ecff9c', '180,255,43', '#140a1c', '#20102a', ...shared],
};
const swatches = { neon: ['#a338ff', '#8dff32'], void: ['#523066', '#425534'], reactor: ['#dd3cff', '#c9ff21'] };

const readTokens = (page, selector, names) =>
  page.$eval(selector, (element, list) => list.map((name) => getComputedStyle(element).getPropertyValue(name).trim()), names);

describe('themes', () => {
  for (const theme of Object.keys(tokens)) {
    it(`${theme} gives its tokens on both page roots`, async () => {
      const { page } = await open({ settings: { theme } });
      await emit(page, 'tessal-open');
      await page.waitForSelector(`.orbital-root.theme-${theme}`);
      assert.deepEqual(await readTokens(page, '.orbital-root', tokenNames), tokens[theme]);
      assert.deepEqual(await readTokens(page, '.orbital-root', ['--swatch-a', '--swatch-b']), swatches[theme]);
      await emit(page, 'window-mode', 'panel');
      await page.waitForSelector(`.app-shell.theme-${theme}`);
      assert.deepEqual(await readTokens(page, '.app-shell', tokenNames), tokens[theme]);
      await page.close();
    });
  }

  it('lets a theme card carry its own theme inside another', async () => {
    const { page } = await inPanel({ settings: { theme: 'reactor' } });
    await page.$eval('main', (main) => main.insertAdjacentHTML('beforeend', '<button class="theme-card theme-void"></button>'));
    assert.deepEqual(await readTokens(page, '.theme-card', tokenNames), tokens.void);
    await page.close();
  });

  it('high contrast brightens muted text, hairlines and plain button borders only', async () => {
    const { page } = await inPanel({ settings: { theme: 'void', highContrast: true } });
    assert.deepEqual(await readTokens(page, '.app-shell', ['--muted', '--line', '--purple']), ['#cbc3d5', '#ffffff45', '#8a5ab3']);
    await page.$eval('main', (main) =>
      main.insertAdjacentHTML('beforeend', '<button class="button" id="plain">A</button><button class="button primary" id="primary">B</button>'),
    );
    const border = (selector) => page.$eval(selector, (element) => getComputedStyle(element).borderTopColor);
    assert.equal(await border('#plain'), 'rgba(255, 255, 255, 0.25)');
    assert.equal(await border('#primary'), 'rgb(127, 168, 92)');
    assert.equal(await border('.sidebar nav button:not(.active)'), 'rgba(0, 0, 0, 0)');
    assert.equal(await page.$eval('.window-controls button', (element) => getComputedStyle(element).borderLeftColor), 'rgba(255, 255, 255, 0.043)');
    assert.equal(await border('.header-back-button'), 'rgba(255, 255, 255, 0.25)');
    await page.close();
  });
});

describe('buttons', () => {
  it('lift on hover, shrink while pressed, and do neither when disabled', async () => {
    // Reduced motion makes every transition end at once, so the computed values are final.
    const { page } = await inPanel({ settings: { reducedMotion: true } });
    await page.$eval('main', (main) =>
      main.insertAdjacentHTML(
        'beforeend',
        '<div style="padding:40px"><button class="button primary" id="live">GO</button> <button class="button primary" id="off" disabled>NO</button> <button class="icon-button" id="icon">I</button></div>',
      ),
    );
    const look = (selector) =>
      page.$eval(selector, (element) => {
        const style = getComputedStyle(element);
        return [style.transform, style.opacity, style.backgroundColor];
      });
    // Pointer state reaches the styles on the next frame; wait for it rather than read at once.
    const settled = (selector, transform) =>
      page
        .waitForFunction(([s, t]) => getComputedStyle(document.querySelector(s)).transform === t, [selector, transform], { timeout: 3000 })
        .catch(() => {});
    await page.hover('#live');
    await settled('#live', 'matrix(1, 0, 0, 1, 0, -1)');
    assert.deepEqual(await look('#live'), ['matrix(1, 0, 0, 1, 0, -1)', '1', 'rgb(211, 255, 145)']);
    await page.mouse.down();
    await settled('#live', 'matrix(0.96, 0, 0, 0.96, 0, 0)');
    assert.equal((await look('#live'))[0], 'matrix(0.96, 0, 0, 0.96, 0, 0)');
    await page.mouse.up();
    await page.hover('#icon');
    await page.mouse.down();
    await settled('#icon', 'matrix(0.96, 0, 0, 0.96, 0, 0)');
    assert.equal((await look('#icon'))[0], 'matrix(0.96, 0, 0, 0.96, 0, 0)');
    await page.mouse.up();
    await page.hover('#off', { force: true });
    await page.mouse.down();
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    assert.deepEqual((await look('#off')).slice(0, 2), ['none', '0.42']);
    await page.mouse.up();
    await page.close();
  });
});

describe('switches', () => {
  it('reduced motion cuts every animation and transition inside the root', async () => {
    const { page } = await inPanel({ settings: { reducedMotion: true } });
    await page.$eval('.app-shell', (root) => root.insertAdjacentHTML('beforeend', '<div class="loading-gate" id="probe-gate"><img alt=""><i></i></div>'));
    const timing = await page.evaluate(() =>
      ['.brand-orbit i', '.brand-orbit b', '#probe-gate img', '#probe-gate i', '.sidebar nav button', '.window-controls button'].map((selector) => {
        const style = getComputedStyle(document.querySelector(selector));
        return [selector, style.animationDuration, style.animationIterationCount, style.transitionDuration];
      }),
    );
    for (const [selector, animation, count, transition] of timing) {
      assert.equal(animation, '1e-05s', selector);
      assert.equal(count, '1', selector);
      assert.equal(transition, '1e-05s', selector);
    }
    const before = await page.$eval('.brand-orbit i', (element) => getComputedStyle(element, '::before').transitionDuration);
    assert.equal(before, '1e-05s');
    assert.equal(await page.$$eval('.particle-field i', (particles) => particles.length), 0);
    await page.close();
  });

  it('without reduced motion the rings keep turning', async () => {
    const { page } = await inPanel();
    const ring = await page.$eval('.brand-orbit b', (element) => {
      const style = getComputedStyle(element);
      return [style.animationName, style.animationDuration, style.animationIterationCount, style.animationDirection];
    });
    assert.deepEqual(ring, ['orbit-spin', '6s', 'infinite', 'reverse']);
    await page.close();
  });

  it('low quality hides the particles and keeps the energy grid', async () => {
    const { page } = await inPanel({ settings: { animationQuality: 'low', particleDensity: 'high' } });
    const display = await page.evaluate(() => [
      getComputedStyle(document.querySelector('.particle-field')).display,
      getComputedStyle(document.querySelector('.energy-grid')).display,
      document.querySelectorAll('.particle-field i').length,
    ]);
    assert.deepEqual(display, ['none', 'block', 42]);
    await page.close();
  });
});

const metrics = (page) =>
  page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const main = document.querySelector('main');
    if (!document.getElementById('probe-screen')) {
      main.insertAdjacentHTML(
        'beforeend',
        '<section class="screen collection-screen" id="probe-screen"><div class="screen-heading"><div><h1>T</h1></div></div></section>',
      );
      document.querySelector('.app-shell').insertAdjacentHTML('beforeend', '<div class="modal-backdrop" id="probe-backdrop"></div>');
    }
    const backdrop = document.getElementById('probe-backdrop').getBoundingClientRect();
    return {
      titlebar: style('.titlebar').height,
      columns: style('.app-layout').gridTemplateColumns.split(' ')[0],
      hotkey: style('.sidebar-hotkey').display,
      navGap: style('.sidebar nav').rowGap,
      navButton: [style('.sidebar nav button').width, style('.sidebar nav button').minHeight],
      orbit: [style('.brand-orbit').width, style('.brand-orbit').marginTop],
      particlesTop: style('.particle-field').top,
      gridTop: style('.energy-grid').top,
      backdrop: [backdrop.top, backdrop.left],
      screenPadding: style('#probe-screen').padding,
      headingPadding: style('#probe-screen .screen-heading').paddingBottom,
    };
  });

describe('breakpoints', () => {
  for (const [size, expected] of [
    [
      { width: 1280, height: 800 },
      { titlebar: '42px', columns: '84px', hotkey: 'grid', navGap: '8px', navButton: ['64px', '58px'], orbit: ['55px', '18px'], particlesTop: '42px', gridTop: '42px', backdrop: [42, 84], screenPadding: '27px 32px 38px', headingPadding: '20px' },
    ],
    [
      { width: 1100, height: 700 },
      { titlebar: '42px', columns: '84px', hotkey: 'none', navGap: '4px', navButton: ['64px', '52px'], orbit: ['55px', '10px'], particlesTop: '42px', gridTop: '42px', backdrop: [42, 84], screenPadding: '18px 23px 32px', headingPadding: '14px' },
    ],
    [
      { width: 2560, height: 1440 },
      { titlebar: '50px', columns: '104px', hotkey: 'grid', navGap: '8px', navButton: ['78px', '70px'], orbit: ['72px', '18px'], particlesTop: '50px', gridTop: '50px', backdrop: [50, 84], screenPadding: '27px 32px 38px', headingPadding: '20px' },
    ],
  ]) {
    it(`at ${size.width} x ${size.height}`, async () => {
      const { page } = await inPanel({ viewport: size });
      assert.deepEqual(await metrics(page), expected);
      await page.close();
    });
  }
});

describe('layering', () => {
  it('a modal backdrop leaves the title bar and sidebar usable; toasts lie over it', async () => {
    const { page } = await inPanel();
    await emit(page, 'zorvane-notification', 'Over the backdrop.');
    await page.waitForSelector('.toast');
    await page.$eval('.app-shell', (root) => root.insertAdjacentHTML('beforeend', '<div class="modal-backdrop" role="presentation"></div>'));
    const hits = await page.evaluate(() => {
      const at = (x, y) => document.elementFromPoint(x, y);
      const toast = document.querySelector('.toast').getBoundingClientRect();
      return {
        back: at(30, 21)?.closest('.header-back-button') !== null,
        close: at(1258, 21)?.closest('.close') !== null,
        sidebar: at(42, 230)?.closest('.sidebar') !== null,
        centre: at(640, 400)?.classList.contains('modal-backdrop'),
        toast: at(toast.x + 30, toast.y + 20)?.closest('.toast') !== null,
      };
    });
    assert.deepEqual(hits, { back: true, close: true, sidebar: true, centre: true, toast: true });
    await page.close();
  });
});

// Written to test-results/ for a person to look at; tests/screenshots/ keeps a reviewed copy.
describe('screenshots', () => {
  for (const theme of ['neon', 'void', 'reactor']) {
    it(`the frame in ${theme} at 1280 x 800`, async () => {
      const { page, errors } = await inPanel({ settings: { theme } });
      await emit(page, 'zorvane-notification', 'Settings were reset after validation failed. A local backup was preserved.');
      await page.waitForSelector('.toast');
      await nextFrame(page);
      await shoot(page, join(resultsDir, `frame-${theme}.png`));
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
