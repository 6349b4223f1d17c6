// Text contrast measured from the painted pixels, as a reader sees it: each text's pixels against
// the same place drawn with every text made transparent. With high contrast on, every text of the
// tessal view, the settings tabs, Favorites and the workspace builder reaches 4.5:1 (3:1 when
// large); with it off, the fixed colours of those screens stay as written.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { base, browser, withBrowser } from './frameHarness.mjs';
import { openIn } from './inputHarness.mjs';
import { decodePng } from './screenshots.mjs';

withBrowser();

const open = (where, options) => openIn({ context: browser.context, base }, where, options);

const luminance = (r, g, b) => {
  const lin = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
};
const ratio = (a, b) => {
  const [hi, lo] = [luminance(...a), luminance(...b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};

/** Every visible text of `root` with its box, in CSS pixels, and whether it counts as large. */
const texts = (page, root) =>
  page.$$eval(`${root} *`, (elements) =>
    elements.flatMap((element) => {
      if (element.closest('[inert], [aria-hidden="true"], :disabled, svg')) return [];
      const own = [...element.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim() !== '');
      if (own.length === 0) return [];
      const style = getComputedStyle(element);
      if (style.visibility !== 'visible') return [];
      const range = document.createRange();
      return own.flatMap((node) => {
        range.selectNodeContents(node);
        const box = range.getBoundingClientRect();
        if (box.width < 2 || box.height < 2 || box.right <= 0 || box.bottom <= 0 || box.left >= innerWidth || box.top >= innerHeight) return [];
        const size = Number.parseFloat(style.fontSize);
        const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
        return [{ text: node.textContent.trim().slice(0, 40), large, box: { x: box.left, y: box.top, w: box.width, h: box.height } }];
      });
    }),
  );

const hideText = '*, *::before, *::after { color: transparent !important; -webkit-text-fill-color: transparent !important; text-shadow: none !important; caret-color: transparent !important; }';

/** Each text's contrast: the strongest of its pixels that the text changed, against the pixel under it. */
async function measure(page, root) {
  const found = await texts(page, root);
  const scale = 1;
  const shot = async () => decodePng(await page.screenshot({ animations: 'disabled', scale: 'device' }));
  const drawn = await shot();
  const style = await page.addStyleTag({ content: hideText });
  const bare = await shot();
  await style.evaluate((node) => node.remove());
  const pixel = (image, x, y) => {
    const at = (y * image.width + x) * image.channels;
    return [image.data[at], image.data[at + 1], image.data[at + 2]];
  };
  return found.map(({ text, large, box }) => {
    let best = 1;
    const [x0, y0] = [Math.max(0, Math.floor(box.x * scale)), Math.max(0, Math.floor(box.y * scale))];
    const [x1, y1] = [Math.min(drawn.width, Math.ceil((box.x + box.w) * scale)), Math.min(drawn.height, Math.ceil((box.y + box.h) * scale))];
    for (let y = y0; y < y1; y += 1) {
      for (let x = x0; x < x1; x += 1) {
        const fg = pixel(drawn, x, y);
        const bg = pixel(bare, x, y);
        if (Math.abs(fg[0] - bg[0]) + Math.abs(fg[1] - bg[1]) + Math.abs(fg[2] - bg[2]) < 24) continue;
        best = Math.max(best, ratio(fg, bg));
      }
    }
    return { text, large, ratio: best };
  });
}

/** The places measured, each opened in a page of its own. */
const places = [
  { name: 'the tessal view', where: 'tessal', root: '.app-shell' },
  ...['General & Input', 'Appearance', 'Audio & Controller', 'Fortnite Mode', 'About & Updates'].map((tab) => ({
    name: `the settings tab ${tab}`,
    where: 'tessal',
    root: '.app-shell',
    go: async (page) => {
      await page.click('nav[data-controller-group="main-navigation"] button[aria-label="Settings"]');
      await page.click(`.settings-tabs button:has-text("${tab}")`);
      await page.waitForSelector(`.settings-tabs button.active:has-text("${tab}")`);
    },
  })),
  { name: 'Favorites', where: 'panel', root: '.app-shell', settings: { favoriteApps: ['C:\\Apps\\app1.exe', 'C:\\Apps\\missing.exe'], hiddenApps: ['C:\\Apps\\app9.exe'] } },
  {
    name: 'the workspace builder',
    where: 'panel',
    root: '.workspace-builder',
    go: async (page) => {
      await page.click('nav[data-controller-group="main-navigation"] button:has-text("Workspaces")');
      await page.click('button:has-text("New workspace")');
      await page.click('.workspace-picker button');
    },
  },
];

describe('text contrast from pixels', () => {
  for (const theme of ['neon']) {
    it(`with high contrast on, in the ${theme} theme, every text reaches 4.5:1 (3:1 large)`, async () => {
      const low = [];
      let lowest = Infinity;
      for (const place of places) {
        const { page } = await open(place.where, { settings: { theme, highContrast: true, ...place.settings } });
        await place.go?.(page);
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
        for (const { text, large, ratio: got } of await measure(page, place.root)) {
          lowest = Math.min(lowest, got);
          if (got < (large ? 3 : 4.5)) low.push(`${place.name}: "${text}" ${got.toFixed(2)}`);
        }
        await page.close();
      }
      console.log(`lowest text contrast with high contrast on (${theme}): ${lowest.toFixed(2)}`);
      assert.deepEqual(low, []);
    });
  }

  it('with high contrast off, the fixed greys and the side cards are drawn as written', async () => {
    const cases = [
      { where: 'tessal', selector: '.input-hints', color: 'rgb(110, 102, 119)' },
      { where: 'tessal', selector: '.tessal-card-position:not(.selected):not(.out-of-range)', opacity: ['0.72', '0.44'] },
      { where: 'panel', selector: '.no-binding', color: 'rgb(95, 87, 103)', settings: { favoriteApps: ['C:\\Apps\\app1.exe'] } },
      { where: 'tessal', tab: 'Appearance', selector: '.theme-card small', color: 'rgb(113, 104, 121)' },
      { where: 'tessal', tab: 'Audio & Controller', selector: '.diagnostics-grid small', color: 'rgb(108, 100, 115)' },
    ];
    for (const { where, tab, selector, color, opacity, settings } of cases) {
      const { page } = await open(where, { settings });
      if (tab) {
        await page.click('nav[data-controller-group="main-navigation"] button[aria-label="Settings"]');
        await page.click(`.settings-tabs button:has-text("${tab}")`);
      }
      await page.waitForSelector(selector);
      const drawn = await page.$$eval(selector, (nodes) => nodes.map((node) => [getComputedStyle(node).color, getComputedStyle(node).opacity]));
      if (color) assert.ok(drawn.every(([got]) => got === color), `${selector}: ${JSON.stringify(drawn)}`);
      if (opacity) assert.deepEqual([...new Set(drawn.map(([, got]) => got))].sort().reverse(), opacity, selector);
      await page.close();
    }
  });

  it('with high contrast on the selected segment and tab keep their own colour; under forced colours the states stay apart', async () => {
    const { page } = await open('tessal', { settings: { highContrast: true } });
    await page.click('nav[data-controller-group="main-navigation"] button[aria-label="Settings"]');
    await page.waitForSelector('.segments button.active');
    const colours = (selector, property) => page.$$eval(selector, (nodes, name) => nodes.map((node) => getComputedStyle(node)[name]), property);
    const apart = async (property) => {
      for (const [on, off] of [
        ['.segments button.active', '.segments button:not(.active)'],
        ['.settings-tabs button.active', '.settings-tabs button:not(.active)'],
        ['.zorvane-toggle.is-on .toggle-track', '.zorvane-toggle:not(.is-on) .toggle-track'],
      ]) {
        const [chosen] = await colours(on, property);
        const [other] = await colours(off, property);
        assert.ok(chosen && other && chosen !== other, `${on} and ${off} share ${property} ${chosen}`);
      }
    };
    assert.notEqual((await colours('.segments button.active', 'color'))[0], (await colours('.segments button:not(.active)', 'color'))[0]);
    await page.emulateMedia({ forcedColors: 'active' });
    await apart('backgroundColor');
    await page.close();
  });
});
