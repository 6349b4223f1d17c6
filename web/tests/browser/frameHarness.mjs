// Opens the production build in Chromium with a fake desktop shell injected before the page's own
// code. The fake follows the bridge contract, drag regions included, records every command and can
// fail or hold a reply.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before } from 'node:test';
import { keepMotion, launchChromium } from './chromium.mjs';
import { installFakeGamepad } from './fakeGamepad.mjs';
import { serveDist } from './staticServer.mjs';

// Each browser test file runs in a process of its own: these are that file's served build, its
// address and its Chromium, set by `withBrowser` before the file's first test.
export let server;
export let base;
export let browser;

/**
 * Serves web/dist and launches Chromium before the file's tests (making `resultsDir` first when
 * given), and closes both after them.
 */
export function withBrowser({ resultsDir } = {}) {
  before(async () => {
    if (resultsDir) mkdirSync(resultsDir, { recursive: true });
    server = await serveDist(join(import.meta.dirname, '..', '..', 'dist'));
    base = `${server.url}/`;
    browser = await launchChromium();
  });
  afterEach(() => browser?.closeLeftPages());
  after(async () => {
    await browser?.close();
    await server?.close();
  });
}

const frameViewport = { width: 1280, height: 800 };

/**
 * The injected shell. `replies` maps a command to its answer; a value {fail: text} rejects with
 * the text, {hold: true} never answers until `window.__fakeShell.release(command, value)`.
 */
function fakeShellScript(replies) {
  const calls = [];
  const callbacks = new Map();
  const listeners = [];
  const held = new Map();
  let nextId = 1;
  const answer = (command, args) => {
    if (!(command in replies)) return Promise.resolve(null);
    const reply = replies[command];
    if (reply && typeof reply === 'object' && 'fail' in reply) return Promise.reject(reply.fail);
    if (reply && typeof reply === 'object' && reply.hold) {
      return new Promise((resolve) => held.set(command, resolve));
    }
    return Promise.resolve(structuredClone(reply === undefined ? null : reply));
  };
  const shell = Object.freeze({
    invoke(command, args) {
      calls.push({ command, args });
      if (command === 'event.listen') {
        const eventId = nextId++;
        listeners.push({ event: args.event, eventId, handler: args.handler });
        return Promise.resolve(eventId);
      }
      if (command === 'event.unlisten') return Promise.resolve(null);
      if (command === 'save_settings') return Promise.resolve(args.settings);
      return answer(command, args);
    },
    registerCallback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  });
  window.__ZORVANE_SHELL__ = shell;
  window.__fakeShell = {
    calls,
    emit(event, payload = null) {
      for (const listener of listeners.filter((entry) => entry.event === event)) {
        callbacks.get(listener.handler)?.({ event, id: listener.eventId, payload });
      }
    },
    release(command, value) {
      held.get(command)?.(value);
    },
  };
  // Drag regions as the shell's own script handles them: only a press on an element that itself
  // carries the attribute moves the window.
  window.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    if (!event.target.hasAttribute('data-zorvane-drag-region')) return;
    void shell.invoke(event.detail === 2 ? 'window.internal_toggle_maximize' : 'window.start_dragging', {});
  });
}

/** Opens the page with a fake shell whose settings carry `settings` (tutorial seen unless given);
 * `gamepad: true` installs the fake pad of fakeGamepad.mjs (disconnected until a test sets it);
 * `motion: true` leaves the endless animations running. */
export async function openWithShell(context, baseUrl, { settings = {}, replies = {}, viewport, gamepad = false, clock = false, motion = false } = {}) {
  const page = await context.newPage();
  if (motion) await keepMotion(page);
  await page.setViewportSize(viewport ?? frameViewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console error: ${message.text()}`);
  });
  const stored = { tutorialSeen: true, ...settings };
  const all = {
    get_settings: stored,
    get_monitors: [],
    get_updater_status: { configured: true, signingReady: false, channel: 'stable', endpoint: 'https://feed', message: 'ok' },
    get_quick_access: { apps: [], folders: [] },
    list_windows: { windows: [], fortniteRunning: false, enumerationMs: 1 },
    ...replies,
  };
  await page.addInitScript(fakeShellScript, all);
  if (gamepad) await installFakeGamepad(page);
  // A page whose clock a case holds later has it from the start, so every time it reads is on it.
  if (clock) await page.clock.install();
  await page.goto(baseUrl);
  await page.waitForFunction(() => window.__fakeShell.calls.some((call) => call.command === 'frontend_ready'));
  return { page, errors };
}

/** One entry of a "list_windows" answer: a plain window on the first display. */
export const desktopWindow = (hwnd, title, executable, processPath = `C:\\Apps\\${executable}`) => ({
  hwnd,
  title,
  executable,
  processPath,
  processId: Number(hwnd),
  monitorId: 'DISPLAY1',
  monitorName: 'Display 1',
  monitorIndex: 0,
  minimized: false,
  maximized: false,
  iconDataUrl: null,
  zOrder: Number(hwnd),
});

export const calls = (page, command) =>
  page.evaluate((name) => window.__fakeShell.calls.filter((call) => call.command === name).map((call) => call.args), command);
export const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__fakeShell.emit(e, p), [event, payload]);

/** The front end's own default settings record, for replies that answer a whole record. */
export async function defaultSettingsRecord(extra = {}) {
  const { readFile } = await import('node:fs/promises');
  const ts = (await import('typescript')).default;
  const source = await readFile(new URL('../../src/settings/defaults.ts', import.meta.url), 'utf8');
  const { outputText } = ts.transpileModule(source, { compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 } });
  const module = await import(`data:text/javascript,${encodeURIComponent(outputText)}`);
  return { ...module.cloneDefaultSettings(), ...extra };
}
