// The settings screen in Chromium against the production build, with a fake desktop shell.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { base, browser, calls, emit, openWithShell, withBrowser } from './frameHarness.mjs';
import { shoot } from './screenshots.mjs';

const webDir = join(import.meta.dirname, '..', '..');
const resultsDir = join(webDir, 'test-results');

withBrowser();

const monitors = [
  { id: '\\\\.\\DISPLAY1', name: 'Display 1 · Primary', index: 0, x: 0, y: 0, width: 1920, height: 1080, workX: 0, workY: 0, workWidth: 1920, workHeight: 1040, primary: true },
  { id: '\\\\.\\DISPLAY2', name: 'Display 2', index: 1, x: 1920, y: 0, width: 2560, height: 1440, workX: 1920, workY: 0, workWidth: 2560, workHeight: 1400, primary: false },
];
const diagnostics = {
  appVersion: '0.4.1',
  os: 'windows',
  architecture: 'x86_64',
  monitorCount: 2,
  visibleWindowCount: 7,
  fortniteRunning: false,
  hotkeyRegistered: true,
  updaterConfigured: true,
  signingReady: true,
  uptimeSeconds: 12,
  lastOpenMs: 83.42,
  lastEnumerationMs: 0,
};

/** Opens the settings screen on `tab`; every test starts from the real tab click. */
async function openSettings(tab = 'General & Input', options = {}) {
  const opened = await openWithShell(browser.context, base, {
    ...options,
    replies: { get_monitors: monitors, diagnostics, ...options.replies },
  });
  await emit(opened.page, 'navigate', 'settings');
  await opened.page.waitForSelector('.settings-screen');
  if (tab !== 'General & Input') await clickTab(opened.page, tab);
  return opened;
}

const clickTab = async (page, label) => {
  await page.click(`.settings-tabs button:has-text("${label}")`);
  await page.waitForSelector(`.settings-tabs button.active:has-text("${label}")`);
};
const toggle = (page, label) => page.locator(`.zorvane-toggle[aria-label="${label}"]`);
const segment = (page, group, label) => page.locator(`[role="radiogroup"][aria-label="${group}"] button:has-text("${label}")`);
const checked = (locator) => locator.getAttribute('aria-checked');
const toastTitles = (page) => page.$$eval('.toast strong', (nodes) => nodes.map((node) => node.textContent));
const waitToast = (page, title) => page.waitForSelector(`.toast:has-text("${title}")`);
const settled = (page, ms = 0) => page.evaluate((wait) => new Promise((resolve) => setTimeout(resolve, wait)), ms);

describe('frame', () => {
  it('shows the front end version, marks the shown tab and draws only its content', async () => {
    const { page, errors } = await openSettings('About & Updates');
    await page.waitForSelector('.diagnostics-grid span');
    assert.equal(await page.textContent('.version-chip'), 'ZORVANE BUILD v0.4.2');
    assert.equal(await page.textContent('.diagnostics-grid span strong'), '0.4.1');
    for (const label of ['General & Input', 'Appearance', 'Audio & Controller', 'Fortnite Mode', 'About & Updates']) {
      await clickTab(page, label);
      const tabs = await page.$$eval('.settings-tabs button', (buttons) =>
        buttons.map((button) => [button.textContent, button.className, button.getAttribute('aria-current')]),
      );
      assert.deepEqual(
        tabs.filter(([, cls, current]) => cls === 'active' || current !== null),
        [[label, 'active', 'page']],
      );
    }
    // Only the About tab's content is in the page.
    assert.equal(await page.locator('.about-hero').count(), 1);
    assert.equal(await page.locator('.fortnite-banner, .theme-grid, .hotkey-setting, .controller-map').count(), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a click on the shown tab adds no history entry; Back restores the previous tab', async () => {
    const { page } = await openSettings('Appearance');
    await clickTab(page, 'Audio & Controller');
    await clickTab(page, 'Audio & Controller');
    await page.click('[aria-label="Back to previous Zorvane page"]');
    await page.waitForSelector('.settings-tabs button.active:has-text("Appearance")');
    await page.click('[aria-label="Back to previous Zorvane page"]');
    await page.waitForSelector('.settings-tabs button.active:has-text("General & Input")');
    await page.close();
  });

  it('switches and segments carry their roles, states and the disabled look', async () => {
    const { page } = await openSettings('Audio & Controller', { settings: { soundEnabled: false, ambientSound: true } });
    const hum = toggle(page, 'Subtle ambient hum');
    assert.deepEqual(
      await hum.evaluate((button) => ({
        role: button.getAttribute('role'),
        checked: button.getAttribute('aria-checked'),
        disabled: button.disabled,
        on: button.classList.contains('is-on'),
        text: button.querySelector('b').textContent,
        opacity: getComputedStyle(button).opacity,
        cursor: getComputedStyle(button).cursor,
        small: button.querySelectorAll('small').length,
      })),
      { role: 'switch', checked: 'true', disabled: true, on: true, text: 'ON', opacity: '0.42', cursor: 'not-allowed', small: 1 },
    );
    await hum.click({ force: true });
    assert.equal(await checked(hum), 'true');
    await clickTab(page, 'About & Updates');
    const group = page.locator('[role="radiogroup"][aria-label="Update channel"]');
    assert.deepEqual(
      await group.evaluate((element) =>
        Array.from(element.children).map((button) => [button.getAttribute('role'), button.getAttribute('aria-checked'), button.className]),
      ),
      [
        ['radio', 'true', 'active'],
        ['radio', 'false', ''],
      ],
    );
    await page.close();
  });

  it('a re-click of the selected segment still saves; ten slider inputs save once, 220 ms after the last', async () => {
    const { page } = await openSettings('Appearance');
    await page.clock.install();
    try {
      // Time stands still between steps, so only runFor moves the debounce on.
      await page.clock.pauseAt(Date.now() + 1000);
      const saves = async () => (await calls(page, 'save_settings')).length;
      const before = await saves();
      await segment(page, 'Particle density', 'Medium').click();
      await page.clock.runFor(230);
      assert.equal(await saves(), before + 1);
      const slider = page.locator('.range-control input');
      for (let step = 0; step < 10; step += 1) {
        await slider.evaluate((input, value) => {
          const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
          setter.call(input, String(value));
          input.dispatchEvent(new Event('input', { bubbles: true }));
        }, step / 20);
        await page.clock.runFor(100);
      }
      assert.equal(await saves(), before + 1);
      await page.clock.runFor(110);
      assert.equal(await saves(), before + 1);
      await page.clock.runFor(20);
      assert.equal(await saves(), before + 2);
      const saved = (await calls(page, 'save_settings')).at(-1).settings;
      assert.equal(saved.animationIntensity, 0.45);
      assert.equal(await page.textContent('.range-control small'), '45%');
    } finally {
      // The clock belongs to the shared browser context: later pages need time to flow again.
      await page.clock.resume();
      await page.close();
    }
  });
});

// Each tab's texts in document order: section titles, cards, switch rows, segments and buttons.
const tabTexts = {
  'General & Input': [
    'Shortcut & switching', 'A new binding is registered before the old one is released.',
    'GLOBAL LAUNCHER SHORTCUT', 'Ctrl+Alt+Space', 'REGISTERED ON STARTUP', 'Bind shortcut',
    'Global shortcut enabled', 'Tray controls can always restore or reset the binding.', 'ON',
    'Hold-to-switch mode', 'Hold the shortcut to open, navigate, then release to confirm.', 'OFF',
    'Double-tap previous app', 'Double-tap the Tessal shortcut within 320 ms.',
    'Radial quick launcher', 'Control the movable Zorvane logo and the floating app wheel opened by your hotkey.',
    'Dock edge', 'Bottom', 'Top', 'Left', 'Right', 'Compact orb size', 'Small', 'Medium', 'Large',
    'Show movable Zorvane logo', 'Turn this off for a hotkey-only launcher. The tray icon remains available.',
    'Lock Zorvane logo position', 'Unlock it, then drag the glowing outer ring to place it anywhere.',
    'Return to compact logo', 'After launching or switching, collapse back to the logo unless it is hidden.',
    'Auto-collapse when switching away (optional)',
    'Off is recommended. Turn this on only if you want Zorvane to fold whenever another window takes focus.',
    'Reset logo position', 'Startup & monitor', 'Choose where the Tessal materializes.',
    'Launch with Windows', 'Starts quietly in the background with keyboard and controller shortcuts ready.',
    'Open on monitor containing cursor', 'Overrides the fixed Tessal monitor below.',
    'Default Tessal filter', 'All apps', 'Favorites', 'Companions',
    'Window sorting', 'Recent', 'Application', 'Title', 'Favorites first',
  ],
  Appearance: [
    'Zorvane energy profile', 'Themes reshape lighting, particles, borders, motion, and sound color.',
    'Zorvane Neon', 'Purple, reactor green, and cinematic black.', 'ACTIVE',
    'Zorvane Void', 'Darker, quieter, and deliberately restrained.',
    'Zorvane Reactor', 'Brighter energy trails and charged selection.',
    'Particle density', 'Off', 'Low', 'Medium', 'High', 'Animation quality', 'Efficient', 'Balanced', 'Cinematic',
    'Animation intensity', '80%',
    'Reduced motion', 'Removes card travel, tilt, particles, and energy sweeps.',
    'High contrast', 'Strengthens text, outlines, status badges, and focus rings.',
  ],
  'Audio & Controller': [
    'Audio feedback', 'Short synthesized cues; no looping track unless ambient sound is enabled.', 'Test sound',
    'Master sound', 'Instantly disables all Tessal audio.', 'Subtle ambient hum', 'Runs only while the Tessal is visible.',
    'Master volume', '35%', 'Controller', 'Xbox-compatible controllers use the browser Gamepad API and reconnect automatically.',
    'Controller navigation',
    'Navigation is active only while Zorvane is open; normal gameplay inputs are ignored while it is compact or hidden.',
    'Subtle selection vibration', 'Used only when the connected controller exposes vibration.',
    'Controller summon chord', 'Only the saved Options/Menu two-button chord can toggle Zorvane from the background.',
    'CONTROLLER OPEN / CLOSE SHORTCUT', 'OPTIONS / MENU + D-PAD UP', 'SINGLE BUTTONS NEVER SUMMON ZORVANE', 'Bind controller',
    'Controller shortcut diagnostics', 'Shows which Windows input backend can actually detect the saved global chord.', 'Test shortcut',
    'CONTROLLER', 'BACKEND', 'SAVED CHORD', 'LIVE BUTTONS', 'LATCH', 'CAPTURED NOW',
    'Stick dead zone', '55%', 'Held-navigation repeat', '260 ms',
    'LS / D-PAD / LB / RB', 'Navigate while open', 'Toggle Zorvane', 'A / CROSS', 'Open',
    'B / CIRCLE', 'Collapse or minimize the non-Fortnite app just opened', 'X / SQUARE', 'Quick actions while open',
    'MENU', 'Settings only while open',
  ],
  'Fortnite Mode': [
    'SAFE EXTERNAL MODE', 'Fortnite Mode', 'No injection, memory reading, gameplay automation, anti-cheat interaction, or in-game overlay.',
    'Enable Fortnite detection', 'Checks normal local process information only.',
    'Show companion apps only', 'Uses the executable allowlist below while Fortnite is running.',
    'Lightweight effects profile', 'Reduces particles and animation cost while Fortnite is active.',
    'COMPANION EXECUTABLES', 'Discord.exe', 'Spotify.exe', 'msedge.exe', 'chrome.exe', 'zorvane-pellorin.exe',
    'Borderless-windowed mode is most reliable',
    'Exclusive fullscreen can prevent any normal external desktop switcher from appearing above the game. Zorvane remains a separate Windows app.',
  ],
  'About & Updates': [
    'HALVORN', 'Kalvero', 'v', '0.4.2',
    'A local-first animated taskbar companion and cinematic window command tessal built with our own desktop shell, C++, React, and documented Windows APIs.',
    'Update channel', 'Stable', 'Normal tested releases', 'Updater test', 'Temporary release used to verify updating',
    'SIGNED ZORVANE AUTO UPDATER', 'Updater not signed in this build', 'ok',
    'Channel: Stable releases - checks automatically after launch', 'Check now',
    'Diagnostics', 'Local runtime data only. Paths and tokens are never included.', 'Refresh',
    'APP VERSION', '0.4.1', 'HOTKEY', 'Registered', 'MONITORS', '2', 'ELIGIBLE WINDOWS', '7',
    'OPEN LATENCY', '83.4 ms', 'ENUMERATION', 'Not measured',
    'Export settings', 'Export diagnostics', 'Import settings', 'Replay tutorial',
    'Private by default.', 'No account, telemetry, tracking, ads, or window-title collection outside this device.',
  ],
};

/** The content column's texts, one entry per non-blank text node, in document order. */
const contentTexts = (page) =>
  page.$eval('.settings-content', (root) => {
    const texts = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.trim();
      if (text) texts.push(text);
    }
    return texts;
  });

describe('tabs', () => {
  it('each tab shows its texts in order', async () => {
    const { page, errors } = await openSettings();
    for (const [tab, expected] of Object.entries(tabTexts)) {
      await clickTab(page, tab);
      if (tab === 'About & Updates') await page.waitForSelector('.diagnostics-grid span');
      const texts = await contentTexts(page);
      let at = 0;
      for (const text of expected) {
        const found = texts.indexOf(text, at);
        assert.notEqual(found, -1, `${tab}: "${text}" missing or out of order in ${JSON.stringify(texts.slice(at - 1))}`);
        at = found + 1;
      }
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('a native-backed switch keeps the stored value until its answer, asks again for the same value, and keeps it on failure', async () => {
    const { page } = await openSettings('General & Input', { replies: { set_hotkey_enabled: { hold: true } } });
    const shortcut = toggle(page, 'Global shortcut enabled');
    await shortcut.click();
    await shortcut.click();
    assert.equal(await checked(shortcut), 'true');
    assert.deepEqual(await calls(page, 'set_hotkey_enabled'), [{ enabled: false }, { enabled: false }]);
    await page.evaluate(() => window.__fakeShell.release('set_hotkey_enabled', { hotkeyEnabled: false }));
    await page.waitForSelector('.zorvane-toggle[aria-label="Global shortcut enabled"][aria-checked="false"]');
    assert.equal(await page.textContent('.hotkey-setting small'), 'EMERGENCY DISABLED');
    await page.close();

    const failing = await openSettings('General & Input', { replies: { set_launch_at_startup: { fail: 'Registry <b>locked</b>.' } } });
    await toggle(failing.page, 'Launch with Windows').click();
    await waitToast(failing.page, 'Startup setting failed');
    assert.equal(await checked(toggle(failing.page, 'Launch with Windows')), 'false');
    assert.equal(await failing.page.textContent('.toast:has-text("Startup setting failed") p'), 'Registry <b>locked</b>.');
    await failing.page.close();
  });

  it('switching the movable logo off hides the trigger and keeps the page; the lock switch asks for the lock', async () => {
    const { page } = await openSettings('General & Input');
    await toggle(page, 'Show movable Zorvane logo').click();
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'set_trigger_hidden'));
    assert.deepEqual(await calls(page, 'set_trigger_hidden'), [{ hidden: true }]);
    assert.deepEqual(await calls(page, 'hide_to_tray'), []);
    await toggle(page, 'Lock Zorvane logo position').click();
    await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'set_trigger_locked'));
    assert.deepEqual(await calls(page, 'set_trigger_locked'), [{ locked: true }]);
    await page.close();
  });

  it('the monitor picker shows only with the cursor rule off and marks the stored display', async () => {
    const { page } = await openSettings('General & Input', { settings: { tessalMonitor: '\\\\.\\DISPLAY9' } });
    assert.equal(await page.locator('.monitor-picker').count(), 0);
    await toggle(page, 'Open on monitor containing cursor').click();
    const picker = page.locator('[role="radiogroup"][aria-label="Tessal monitor"]');
    const marks = () => picker.evaluate((element) => Array.from(element.querySelectorAll('button')).map((button) => [button.textContent, button.getAttribute('aria-checked')]));
    assert.deepEqual(await marks(), [
      ['Display 1 · Primary1920×1080', 'false'],
      ['Display 2560×1440', 'false'].map((text, index) => (index === 0 ? 'Display 22560×1440' : text)),
    ]);
    await picker.locator('button').nth(1).click();
    assert.deepEqual((await marks()).map(([, mark]) => mark), ['false', 'true']);
    assert.equal(await picker.locator('button.active svg').count(), 2);
    await toggle(page, 'Open on monitor containing cursor').click();
    assert.equal(await page.locator('.monitor-picker').count(), 0);
    await page.close();
  });

  it('theme cards restyle the shell at once; Void and Reactor keep their own accents', async () => {
    const { page } = await openSettings('Appearance');
    const rootClass = () => page.evaluate(() => document.getElementById('root').firstElementChild.className);
    const accent = (theme) => page.$eval(`.theme-card.theme-${theme}`, (card) => getComputedStyle(card).getPropertyValue('--green').trim());
    await page.click('.theme-card.theme-void');
    assert.match(await rootClass(), /\btheme-void\b/);
    assert.equal(await page.locator('.theme-card.active').getAttribute('class'), 'theme-card theme-void active');
    assert.equal(await page.textContent('.theme-card.active em'), ' ACTIVE');
    await page.click('.theme-card.theme-reactor');
    assert.match(await rootClass(), /\btheme-reactor\b/);
    assert.deepEqual([await accent('void'), await accent('reactor'), await accent('neon')], ['#7fa85c', '#b4ff2b', '#b4ff2b']);
    // The border eases to its colour; wait for the transition to end before reading it.
    await page
      .waitForFunction(() => getComputedStyle(document.querySelector('.theme-card.active')).borderTopColor === 'rgb(180, 255, 43)', null, { timeout: 3000 })
      .catch(() => {});
    const border = await page.$eval('.theme-card.active', (card) => getComputedStyle(card).borderTopColor);
    assert.equal(border, 'rgb(180, 255, 43)');
    await page.close();
  });

  it('disabled rules keep showing the stored values', async () => {
    const settings = {
      soundEnabled: false,
      ambientSound: true,
      soundVolume: 0.6,
      controllerEnabled: false,
      controllerHaptics: false,
      controllerSummon: true,
      fortnite: { enabled: false, companionOnly: true, reduceEffects: false, companionApps: [] },
    };
    const { page } = await openSettings('Audio & Controller', { settings });
    const state = (selector) =>
      page.$$eval(selector, (elements) => elements.map((element) => [element.getAttribute('aria-label') ?? element.textContent.trim(), element.disabled, element.getAttribute('aria-checked') ?? element.value]));
    assert.deepEqual(await state('.zorvane-toggle'), [
      ['Master sound', false, 'false'],
      ['Subtle ambient hum', true, 'true'],
      ['Controller navigation', false, 'false'],
      ['Subtle selection vibration', true, 'false'],
      ['Controller summon chord', true, 'true'],
    ]);
    assert.deepEqual(await state('.range-control input'), [
      ['', true, '0.6'],
      ['', true, '0.55'],
      ['', true, '260'],
    ]);
    assert.deepEqual(await state('.settings-content button.button'), [
      ['Test sound', false, ''],
      ['Bind controller', true, ''],
      ['Test shortcut', true, ''],
    ]);
    assert.equal(await page.locator('.controller-map').count(), 1);
    await clickTab(page, 'Fortnite Mode');
    assert.deepEqual(await state('.zorvane-toggle'), [
      ['Enable Fortnite detection', false, 'false'],
      ['Show companion apps only', true, 'true'],
      ['Lightweight effects profile', true, 'false'],
    ]);
    assert.equal(await page.textContent('.companion-list'), 'COMPANION EXECUTABLES');
    await toggle(page, 'Enable Fortnite detection').click();
    assert.equal(await toggle(page, 'Show companion apps only').isDisabled(), false);
    await page.close();
  });

  it('"Test shortcut" sends its two commands and shows "Controller test armed"', async () => {
    const armed = { connected: true, controllerName: 'Pad', backend: 'XInput', liveButtons: [], capturedChord: null, savedChord: 'menu+dpad-up', neutral: true, latched: false, lastTestResult: 'Armed: press the saved chord once.' };
    const { page } = await openSettings('Audio & Controller', { replies: { controller_diagnostics: armed } });
    const before = (await calls(page, 'controller_diagnostics')).length;
    await page.click('button:has-text("Test shortcut")');
    await waitToast(page, 'Controller test armed');
    const order = await page.evaluate(() => window.__fakeShell.calls.map((call) => call.command));
    const test = order.indexOf('test_controller_shortcut');
    assert.notEqual(test, -1);
    assert.ok(order.slice(test + 1).includes('controller_diagnostics'));
    assert.ok((await calls(page, 'controller_diagnostics')).length > before);
    assert.equal(await page.textContent('.controller-test-result'), 'Armed: press the saved chord once.');
    await page.close();
  });

  it('a re-sent channel clears a found update; "Check now" spins until its answer', async () => {
    const update = { version: '0.5.0', currentVersion: '0.4.2', notes: '<b>x</b> \u202Eevil', date: null };
    const { page } = await openSettings('About & Updates', {
      replies: { check_for_update: { hold: true }, set_update_channel: { updateChannel: 'stable' } },
    });
    await page.click('button:has-text("Check now")');
    const button = page.locator('.updater-card button');
    assert.equal(await button.textContent(), ' Checking…');
    assert.equal(await button.isDisabled(), true);
    assert.equal(await page.locator('.updater-card svg.spin').count(), 1);
    await page.evaluate((value) => window.__fakeShell.release('check_for_update', value), update);
    await page.waitForSelector('.update-available');
    assert.equal(await page.textContent('.update-available p'), '<b>x</b> \u202Eevil');
    assert.equal(await page.locator('.update-available b').count(), 0);
    await segment(page, 'Update channel', 'Stable').click();
    await page.waitForSelector('.update-available', { state: 'detached' });
    assert.deepEqual(await calls(page, 'set_update_channel'), [{ channel: 'stable' }]);
    await waitToast(page, 'Update channel saved');
    await page.close();
  });

  it('exports ask for a path first and a cancelled dialog sends nothing', async () => {
    const { page } = await openSettings('About & Updates', { replies: { 'dialog.save': '/home/u/zorvane-settings.json' } });
    await page.click('button:has-text("Export settings")');
    await waitToast(page, 'Settings exported');
    await page.click('button:has-text("Export diagnostics")');
    await waitToast(page, 'Diagnostics exported');
    const order = await page.evaluate(() => window.__fakeShell.calls.map((call) => call.command).filter((name) => /^dialog|export/.test(name)));
    assert.deepEqual(order, ['dialog.save', 'export_settings', 'dialog.save', 'export_visibility_diagnostics']);
    assert.deepEqual(await calls(page, 'export_settings'), [{ path: '/home/u/zorvane-settings.json' }]);
    await page.close();

    const cancelled = await openSettings('About & Updates', { replies: { 'dialog.save': null } });
    await cancelled.page.click('button:has-text("Export settings")');
    await cancelled.page.click('button:has-text("Export diagnostics")');
    await settled(cancelled.page, 100);
    assert.deepEqual(await calls(cancelled.page, 'export_settings'), []);
    assert.deepEqual(await calls(cancelled.page, 'export_visibility_diagnostics'), []);
    assert.deepEqual(await toastTitles(cancelled.page), []);
    await cancelled.page.close();
  });

  it('an import replaces the record and every tab shows it at once; a refused one keeps it', async () => {
    const imported = {
      theme: 'void',
      hotkey: 'Ctrl+Shift+K',
      updateChannel: 'test',
      soundVolume: 0.1,
      controllerSummonBinding: 'menu+square',
      fortnite: { enabled: true, companionApps: ['Steam.exe'] },
    };
    const { page } = await openSettings('About & Updates', {
      replies: { 'dialog.open': '/home/u/backup.json', import_settings: imported },
    });
    await page.click('button:has-text("Import settings")');
    await waitToast(page, 'Settings imported');
    assert.equal(await checked(segment(page, 'Update channel', 'Updater test')), 'true');
    assert.equal(await page.textContent('.updater-channel'), 'Channel: Updater test - checks automatically after launch');
    await clickTab(page, 'General & Input');
    assert.equal(await page.textContent('.hotkey-setting kbd'), 'Ctrl+Shift+K');
    await clickTab(page, 'Appearance');
    assert.equal(await page.locator('.theme-card.theme-void.active').count(), 1);
    await clickTab(page, 'Audio & Controller');
    assert.equal(await page.textContent('.range-control small'), '10%');
    assert.equal(await page.textContent('.controller-binding-setting kbd'), 'OPTIONS / MENU + SQUARE / X');
    await clickTab(page, 'Fortnite Mode');
    assert.equal(await checked(toggle(page, 'Enable Fortnite detection')), 'true');
    assert.equal(await checked(toggle(page, 'Lightweight effects profile')), 'true');
    assert.equal(await page.textContent('.companion-list'), 'COMPANION EXECUTABLESSteam.exe');
    await page.close();

    const refused = await openSettings('About & Updates', {
      settings: { theme: 'reactor' },
      replies: { 'dialog.open': '/home/u/bad.json', import_settings: { fail: 'settings JSON is malformed' } },
    });
    await refused.page.click('button:has-text("Import settings")');
    await waitToast(refused.page, 'Import rejected');
    assert.equal(await refused.page.textContent('.toast:has-text("Import rejected") p'), 'settings JSON is malformed');
    await clickTab(refused.page, 'Appearance');
    assert.equal(await refused.page.locator('.theme-card.theme-reactor.active').count(), 1);
    await refused.page.close();
  });
});

describe('keyboard and bad input', () => {
  it('Tab and Shift+Tab reach every control of each tab in document order (one stop per radio group); Enter, Space and arrows work them', async () => {
    const { page, errors } = await openSettings('General & Input', { settings: { openOnCursorMonitor: false } });
    // A radio group is one Tab stop, its chosen radio; the arrows move within it.
    const stops = '.settings-screen :is(button, input):not(:disabled):not([tabindex="-1"])';
    const focusOrder = async (key) => {
      const count = await page.$$eval(stops, (nodes) => nodes.length);
      const seen = [];
      for (let step = 1; step < count; step += 1) {
        await page.keyboard.press(key);
        seen.push(await page.evaluate((stops) => Array.from(document.querySelectorAll(stops)).indexOf(document.activeElement), stops));
      }
      return seen;
    };
    for (const tab of ['General & Input', 'Appearance', 'Audio & Controller', 'Fortnite Mode', 'About & Updates']) {
      await page.focus(`.settings-tabs button:has-text("${tab}")`);
      await page.keyboard.press('Enter');
      await page.waitForSelector(`.settings-tabs button.active:has-text("${tab}")`);
      await page.focus('.settings-tabs button:first-child');
      const forward = await focusOrder('Tab');
      assert.deepEqual(forward, forward.map((_, index) => index + 1), `${tab}: Tab order`);
      const backward = await focusOrder('Shift+Tab');
      assert.deepEqual(backward, backward.map((_, index) => forward.length - 1 - index), `${tab}: Shift+Tab order`);
    }
    await page.focus('.settings-tabs button:has-text("General & Input")');
    await page.keyboard.press('Space');
    await page.waitForSelector('.hotkey-setting');
    await toggle(page, 'Hold-to-switch mode').focus();
    await page.keyboard.press('Space');
    assert.equal(await checked(toggle(page, 'Hold-to-switch mode')), 'true');
    await page.keyboard.press('Enter');
    assert.equal(await checked(toggle(page, 'Hold-to-switch mode')), 'false');
    await segment(page, 'Dock edge', 'Left').focus();
    await page.keyboard.press('Enter');
    assert.equal(await checked(segment(page, 'Dock edge', 'Left')), 'true');
    await page.locator('.monitor-picker button').first().focus();
    await page.keyboard.press('Space');
    assert.equal(await page.locator('.monitor-picker button').first().getAttribute('aria-checked'), 'true');
    await clickTab(page, 'Appearance');
    await page.focus('.range-control input');
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.textContent('.range-control small'), '85%');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await page.textContent('.range-control small'), '75%');
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('native texts with markup, 5,000 characters or right-to-left text show as plain text', async () => {
    const long = 'A'.repeat(5000);
    const rtl = 'تحديث \u202Egnp.exe';
    const { page, errors } = await openSettings('About & Updates', {
      replies: {
        diagnostics: { ...diagnostics, appVersion: '<img src=x onerror="window.__hit=1">' },
        get_updater_status: { configured: true, signingReady: true, channel: 'stable', endpoint: 'https://feed', message: `<script>window.__hit=1</script>${long}` },
        check_for_update: { version: `<i>9</i>${rtl}`, currentVersion: '0.4.2', notes: long, date: null },
        controller_diagnostics: { connected: true, controllerName: `<b>${rtl}</b>`, backend: 'XInput', liveButtons: ['<u>A</u>'], capturedChord: null, savedChord: '<b>', neutral: true, latched: false, lastTestResult: '<em>done</em>' },
      },
    });
    await page.waitForSelector('.diagnostics-grid span');
    await page.click('button:has-text("Check now")');
    await page.waitForSelector('.update-available');
    assert.equal(await page.textContent('.diagnostics-grid span strong'), '<img src=x onerror="window.__hit=1">');
    assert.equal(await page.textContent('.updater-status p'), `<script>window.__hit=1</script>${long}`);
    assert.equal(await page.textContent('.update-available strong'), `v<i>9</i>${rtl} is available`);
    assert.equal(await page.textContent('.update-available p'), long);
    // Long notes scroll inside their block instead of stretching the card.
    assert.ok((await page.$eval('.update-available p', (p) => p.getBoundingClientRect().height)) <= 65);
    await clickTab(page, 'Audio & Controller');
    await page.waitForSelector('.controller-test-result');
    const cells = await page.$$eval('.diagnostics-grid strong', (nodes) => nodes.map((node) => node.textContent));
    assert.deepEqual(cells.slice(0, 4), [`<b>${rtl}</b>`, 'XInput', 'OPTIONS / MENU + D-PAD UP', '<u>A</u>']);
    assert.equal(await page.textContent('.controller-test-result'), '<em>done</em>');
    assert.equal(await page.locator('.settings-content :is(script, u, img:not([alt="Halvorn"]), .diagnostics-grid strong *, .controller-test-result *)').count(), 0);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    assert.deepEqual(errors, []);
    await page.close();
  });

  it('an imported channel outside the two marks no segment', async () => {
    const { page } = await openSettings('About & Updates', {
      replies: { 'dialog.open': '/home/u/odd.json', import_settings: { updateChannel: 'nightly', controllerSummonBinding: 'menu+nose' } },
    });
    await page.click('button:has-text("Import settings")');
    await waitToast(page, 'Settings imported');
    assert.equal(await page.locator('[aria-label="Update channel"] [aria-checked="true"]').count(), 0);
    await clickTab(page, 'Audio & Controller');
    assert.equal(await page.textContent('.controller-binding-setting kbd'), 'OPTIONS / MENU + D-PAD UP');
    await page.close();
  });

  it('after a failed start-up load every change warns "Settings not saved" and nothing is saved', async () => {
    const { page } = await openSettings('Appearance', { replies: { get_settings: { fail: 'settings JSON is malformed' } } });
    await page.click('.theme-card.theme-void');
    await segment(page, 'Particle density', 'High').click();
    await settled(page, 400);
    const warnings = await page.$$eval('.toast', (nodes) =>
      nodes.filter((node) => node.textContent.includes('Settings not saved')).map((node) => [node.className, node.querySelector('p').textContent]),
    );
    assert.equal(warnings.length, 2);
    assert.match(warnings[0][0], /warning/);
    assert.equal(warnings[0][1], 'settings JSON is malformed');
    assert.match(await page.evaluate(() => document.getElementById('root').firstElementChild.className), /theme-void/);
    assert.deepEqual(await calls(page, 'save_settings'), []);
    await page.close();
  });
});

// Written to test-results/ for a person to look at; tests/screenshots/ keeps a reviewed copy. The
// design preview supplies its sample monitors and answers; a first run opens the panel shell with the
// tutorial, which each case finishes first.
describe('screenshots', () => {
  const shots = [
    ['general', 'General & Input', 'neon'],
    ['general-void', 'General & Input', 'void'],
    ['general-reactor', 'General & Input', 'reactor'],
    ['appearance', 'Appearance', 'neon'],
    ['audio', 'Audio & Controller', 'neon'],
    ['fortnite', 'Fortnite Mode', 'neon'],
    ['about', 'About & Updates', 'neon'],
  ];
  for (const [name, tab, theme] of shots) {
    it(`settings ${name} at 1280 x 800`, async () => {
      const page = await browser.context.newPage();
      await page.setViewportSize({ width: 1280, height: 800 });
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      await page.addInitScript(
        (record) => window.localStorage.setItem('zorvane-dev-settings', JSON.stringify(record)),
        { theme, tutorialSeen: false, openOnCursorMonitor: name !== 'general', tessalMonitor: 'DISPLAY1' },
      );
      await page.goto(base);
      await page.waitForSelector('.app-shell.window-mode-panel');
      await page.waitForFunction(() => !document.querySelector('.loading-gate'));
      // The first run's tutorial covers the screen: finish it, then come back from the launcher.
      for (let step = 0; step < 3; step += 1) await page.click('.tutorial-actions button:has-text("Continue")');
      await page.click('.tutorial-actions button:has-text("Open the Orbit")');
      await page.click('[aria-label="Open advanced window manager"]');
      await page.click('.sidebar button:has-text("Settings")');
      await clickTab(page, tab);
      if (tab === 'About & Updates') await page.waitForSelector('.diagnostics-grid span');
      await shoot(page, join(resultsDir, `settings-${name}.png`));
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});
