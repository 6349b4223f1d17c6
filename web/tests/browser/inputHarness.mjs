// Shared steps of the input cases: opening the page in one of its places through the fake shell,
// reading the selection and the focus, and pressing the scripted pad.
import { neutralPad, padReads, tapPad } from './fakeGamepad.mjs';
import { emit, openWithShell } from './frameHarness.mjs';

const orbitViewport = { width: 520, height: 520 };

export const entry = (n) => ({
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
  iconDataUrl: null,
  zOrder: n,
});
export const list = (count) => ({ windows: Array.from({ length: count }, (_, i) => entry(i + 1)), fortniteRunning: false, enumerationMs: 1 });
export const freeze = '*, *::before, *::after { transition: none !important; animation: none !important; }';

/**
 * Opens the page through the fake shell in one of its places: the parked trigger, the orbit, the
 * tessal view or the panel, or as it starts ('none').
 */
export async function openIn({ context, base }, where, { settings = {}, replies = {}, gamepad = true, count = 4 } = {}) {
  const viewport = where === 'tessal' || where === 'panel' ? undefined : orbitViewport;
  const opened = await openWithShell(context, base, {
    settings: { reducedMotion: true, ...settings },
    replies: { list_windows: list(count), activate_window: true, minimize_target_if_foreground: true, ...replies },
    viewport,
    gamepad,
  });
  const { page } = opened;
  await page.addStyleTag({ content: freeze });
  if (where === 'compact') {
    await emit(page, 'dock-compact');
    await page.waitForSelector('.zorvane-trigger');
  } else if (where === 'orbit') {
    await emit(page, 'tessal-open');
    await page.waitForSelector('.radial-launcher');
  } else if (where === 'tessal') {
    await emit(page, 'window-mode', 'tessal');
    await page.waitForSelector('.tessal-card-position');
  } else if (where === 'panel') {
    await emit(page, 'window-mode', 'tessal');
    await page.waitForSelector('.tessal-screen');
    await page.click('nav[data-controller-group="main-navigation"] button:has-text("Favorites")');
    await page.waitForSelector('.favorites-screen, .screen');
  }
  return opened;
}

export const selectedCard = (page) => page.$eval('.tessal-card-position.selected h2', (node) => node.textContent);
export const selectedTile = (page) => page.$eval('.radial-item.selected', (node) => node.getAttribute('aria-label'));
export const focused = (page) => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? null);
export const searchValue = (page) => page.$eval('input[aria-label="Search open windows"]', (node) => node.value);
export const settleFrames = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// Standard-layout buttons.
export const A = 0, B = 1, X = 2, Y = 3, LT = 6, RT = 7, MENU = 9, UP = 12, DOWN = 13, LEFT = 14, RIGHT = 15;

/**
 * Presses the buttons for exactly one read of the pad, once the last tap's release has been read;
 * the pad is at rest from the next read on.
 */
export const tap = tapPad;

/**
 * Connects the pad at rest and waits for two reads of it, so a poll the page has just restarted
 * has seen it at rest and the next press acts.
 */
export async function connect(page) {
  await neutralPad(page);
  await padReads(page, 2);
}

