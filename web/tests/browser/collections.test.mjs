// The Favorites and Workspaces screens in Chromium, against the production build with a fake
// desktop shell: what the frame feeds them, what they save, and keyboard-only use of the builder.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { base, browser, calls, desktopWindow, emit, openWithShell, withBrowser } from './frameHarness.mjs';
import { shoot } from './screenshots.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results');

withBrowser({ resultsDir });

const window = desktopWindow;
const desktop = [
  window('101', 'Tool main', 'tool.exe', 'c:\\apps\\tool.exe'),
  window('102', 'Tool second', 'tool.exe', 'c:\\apps\\tool.exe'),
  window('103', 'Bare window', 'Bare.exe', ''),
  window('104', 'Stream deck', 'obs64.exe'),
];

/** The panel shell on a screen, after the tessal view received the window list. */
async function openScreen(label, settings = {}) {
  const opened = await openWithShell(browser.context, base, {
    settings: { reducedMotion: true, ...settings },
    replies: { list_windows: { windows: desktop, fortniteRunning: false, enumerationMs: 1 } },
  });
  const { page } = opened;
  await emit(page, 'window-mode', 'tessal');
  await page.waitForSelector('.app-shell');
  await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'list_windows'));
  await emit(page, 'window-mode', 'panel');
  await page.click(`.sidebar nav button[aria-label="${label}"]`);
  await page.waitForSelector('.collection-screen');
  return opened;
}

const lastSaved = async (page) => (await calls(page, 'save_settings')).at(-1)?.settings;

describe('favorites', () => {
  const tool = 'C:\\Apps\\Tool.exe';
  const site = 'https://example.com/';
  const settings = {
    favoriteApps: ['bare.exe', tool, site],
    favoriteShortcuts: { [tool]: 'Ctrl+Alt+T', 'https://EXAMPLE.com/': 'Ctrl+Alt+E' },
    hiddenApps: ['C:\\Tools\\'],
  };

  it('cards follow the window list, and Remove keeps the shortcut in the saved record', async () => {
    const { page, errors } = await openScreen('Favorites', settings);
    const cards = await page.$$eval('.favorite-card', (list) =>
      list.map((card) => [
        card.querySelector('h2').textContent,
        card.querySelector('.online-state').textContent,
        card.querySelector('p').textContent,
        card.querySelector('.binding-chip, .no-binding').textContent,
      ]),
    );
    assert.deepEqual(cards, [
      ['Bare.exe', 'OPEN', 'Bare window', 'NO DEDICATED BINDING'],
      ['tool.exe', 'OPEN', 'Tool main', 'Ctrl+Alt+T'],
      [site, 'OFFLINE', 'Saved application', 'NO DEDICATED BINDING'],
    ]);
    assert.equal(await page.textContent('.hidden-list span'), '');

    await page.click('[aria-label="Remove tool.exe from favorites"]');
    await page.waitForFunction(() => document.querySelectorAll('.favorite-card').length === 2);
    // Saves made before the click (the first run's own) may come first; wait for the one without the entry.
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.args?.settings?.favoriteApps?.length === 2));
    const saved = await lastSaved(page);
    assert.deepEqual(saved.favoriteApps, ['bare.exe', site]);
    assert.equal(saved.favoriteShortcuts[tool], 'Ctrl+Alt+T');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('is usable by keyboard alone: Tab reaches Switch and Enter switches to the first window', async () => {
    const { page } = await openScreen('Favorites', { favoriteApps: [tool] });
    let focused = '';
    for (let step = 0; step < 30 && focused !== 'Switch'; step += 1) {
      await page.keyboard.press('Tab');
      focused = await page.evaluate(() => document.activeElement?.textContent ?? '');
    }
    assert.equal(focused, 'Switch');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.args?.hwnd === '101'));
    await page.close();
  });
});

describe('workspaces', () => {
  it('builds a group by keyboard alone, in list order, with a name of at most 64 characters', async () => {
    const { page, errors } = await openScreen('Workspaces');
    assert.equal(await page.textContent('.branded-empty h2'), 'Build your first launch group.');
    await page.focus('text=New workspace');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.workspace-builder');
    assert.equal(await page.evaluate(() => document.activeElement?.placeholder), 'Streaming setup');
    await page.keyboard.type(`  ${'n'.repeat(70)}`);
    assert.equal(await page.inputValue('.workspace-builder input'), `  ${'n'.repeat(62)}`);
    await page.fill('.workspace-builder input', '  Stream  ');
    // The picker lists the three windows with a process path; tick the last, then the first.
    assert.deepEqual(await page.$$eval('.workspace-picker strong', (list) => list.map((e) => e.textContent)), [
      'tool.exe',
      'tool.exe',
      'obs64.exe',
    ]);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Space');
    assert.deepEqual(await page.$$eval('.workspace-picker button', (list) => list.map((b) => b.getAttribute('aria-checked'))), [
      'true',
      'false',
      'true',
    ]);
    await page.screenshot({ path: join(resultsDir, 'workspaces-builder.png'), animations: 'disabled' });
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Create workspace');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.workspace-card');
    assert.equal(await page.$('.workspace-builder'), null);
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.args?.settings?.workspaces?.length === 1));
    const saved = (await calls(page, 'save_settings')).find((args) => args.settings.workspaces.length === 1).settings;
    assert.equal(saved.workspaces[0].name, 'Stream');
    assert.deepEqual(
      saved.workspaces[0].apps.map((app) => app.executable),
      ['c:\\apps\\tool.exe', 'C:\\Apps\\obs64.exe'],
    );
    assert.equal(await page.textContent('.workspace-card .no-binding'), 'NO DEDICATED BINDING');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('drops the draft when the screen is left', async () => {
    const { page } = await openScreen('Workspaces');
    await page.click('text=New workspace');
    await page.fill('.workspace-builder input', 'Draft');
    await page.click('text=Cancel');
    await page.click('text=New workspace');
    assert.equal(await page.inputValue('.workspace-builder input'), 'Draft');
    await page.click('.sidebar nav button[aria-label="Favorites"]');
    await page.click('.sidebar nav button[aria-label="Workspaces"]');
    await page.click('text=New workspace');
    assert.equal(await page.inputValue('.workspace-builder input'), '');
    await page.close();
  });
});

// Written to test-results/ for a person to look at; tests/screenshots/ keeps a reviewed copy.
describe('screenshots', () => {
  it('favorites empty and filled', async () => {
    for (const [name, settings] of [
      ['favorites-empty', { hiddenApps: ['C:\\Games\\game.exe'] }],
      ['favorites-filled', { favoriteApps: ['C:\\Apps\\Tool.exe', 'https://example.com/', 'C:\\Apps\\obs64.exe'], favoriteShortcuts: { 'C:\\Apps\\Tool.exe': 'Ctrl+Alt+T' }, hiddenApps: ['C:\\Tools\\'] }],
    ]) {
      const { page } = await openScreen('Favorites', settings);
      await shoot(page, join(resultsDir, `${name}.png`));
      await page.close();
    }
  });
});
