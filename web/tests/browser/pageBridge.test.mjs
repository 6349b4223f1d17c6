// The shell's injected page bridge over WebView2's transport, in Chromium (the engine family of
// WebView2): a stand-in for `window.chrome.webview` plays the Windows shell's side of the channel.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { browser, server, withBrowser } from './frameHarness.mjs';

const bridgeScript = readFileSync(join(import.meta.dirname, '..', '..', '..', 'src', 'shell', 'page_bridge.js'), 'utf8');

withBrowser();

/**
 * The host's end of the web message channel: what the page posted, and `post(data)` to answer as
 * PostWebMessageAsJson does (asynchronously, the data parsed). Answers every call the page makes
 * through `answer(call)` when one is given; remembers the page's event listeners.
 */
function installWebViewStandIn({ answers }) {
  const listeners = [];
  const host = {
    sent: [],
    calls: [],
    subscriptions: [],
    post(data) {
      setTimeout(() => {
        for (const listener of listeners) listener(new MessageEvent('message', { data }));
      }, 1);
    },
  };
  window.__webviewHost = host;
  window.chrome = window.chrome ?? {};
  window.chrome.webview = {
    postMessage(message) {
      host.sent.push(message);
      if (!answers) return;
      const space = message.indexOf(' ');
      const id = Number(message.slice(0, space));
      const call = JSON.parse(message.slice(space + 1));
      host.calls.push(call.command);
      let payload = null;
      if (call.command === 'event.listen') {
        payload = host.subscriptions.length + 1;
        host.subscriptions.push({ event: call.args.event, handler: call.args.handler, id: payload });
      } else if (call.command === 'get_monitors') {
        payload = [];
      } else if (call.command === 'get_quick_access') {
        payload = { apps: [], folders: [] };
      } else if (call.command === 'list_windows') {
        payload = { windows: [], fortniteRunning: false, enumerationMs: 1 };
      }
      host.post({ settle: id, ok: true, payload });
    },
    addEventListener(type, listener) {
      if (type === 'message') listeners.push(listener);
    },
    removeEventListener() {},
  };
}

/** A page at `url` with the stand-in and the bridge added before its own code, as the shell adds them. */
async function bridgedPage(url, { answers = false, body = '<!doctype html><title>bridge</title>' } = {}) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (!url.startsWith(server.url)) {
    await page.route(`${url}**`, (route) => route.fulfill({ contentType: 'text/html', body }));
  }
  await page.addInitScript(installWebViewStandIn, { answers });
  await page.addInitScript({ content: bridgeScript });
  await page.goto(url);
  return { page, errors };
}

describe('the page bridge over the WebView2 transport', () => {
  it('posts calls in the wire form and settles them from the host messages', async () => {
    const { page, errors } = await bridgedPage('http://bridge.test/');
    const outcome = await page.evaluate(async () => {
      const host = window.__webviewHost;
      const shell = window.__ZORVANE_SHELL__;
      const resolved = shell.invoke('get_settings', { full: true });
      const rejected = shell.invoke('dialog.open');
      const [first, second] = host.sent.map((text) => Number(text.slice(0, text.indexOf(' '))));
      // Answers in the other order, and noise the bridge must pass over.
      host.post('not a call');
      host.post({ settle: second, ok: false, payload: 'Command dialog.open not allowed by ACL' });
      host.post({ settle: first, ok: true, payload: { ok: true } });
      host.post({ settle: first, ok: false, payload: 'answered twice' });
      return {
        sent: host.sent.map((text) => [text.slice(0, text.indexOf(' ')), JSON.parse(text.slice(text.indexOf(' ') + 1))]),
        resolved: await resolved,
        rejected: await rejected.catch((error) => `rejected: ${error}`),
        frozen: Object.isFrozen(shell),
      };
    });
    assert.deepEqual(outcome.sent, [
      ['1', { command: 'get_settings', args: { full: true } }],
      ['2', { command: 'dialog.open', args: {} }],
    ]);
    assert.deepEqual(outcome.resolved, { ok: true });
    assert.equal(outcome.rejected, 'rejected: Command dialog.open not allowed by ACL');
    assert.equal(outcome.frozen, true);
    assert.deepEqual(errors, []);
  });

  it('delivers to registered callbacks only and stays out of frames', async () => {
    const { page, errors } = await bridgedPage('http://bridge.test/', {
      body: '<!doctype html><iframe srcdoc="<p>inner</p>"></iframe>',
    });
    const outcome = await page.evaluate(async () => {
      const host = window.__webviewHost;
      const shell = window.__ZORVANE_SHELL__;
      const seen = [];
      const kept = shell.registerCallback((payload) => seen.push(['kept', payload]));
      const dropped = shell.registerCallback((payload) => seen.push(['dropped', payload]));
      shell.unregisterCallback(dropped);
      host.post({ deliver: dropped, payload: 1 });
      host.post({ deliver: kept, payload: { event: 'navigate', id: 4, payload: 'settings' } });
      host.post({ deliver: kept, payload: { event: 'navigate', id: 4, payload: 'orbit' } });
      await new Promise((resolve) => setTimeout(resolve, 50));
      const frame = document.querySelector('iframe').contentWindow;
      return { seen, frameHasBridge: frame.__ZORVANE_SHELL__ !== undefined };
    });
    assert.deepEqual(outcome.seen, [
      ['kept', { event: 'navigate', id: 4, payload: 'settings' }],
      ['kept', { event: 'navigate', id: 4, payload: 'orbit' }],
    ]);
    assert.equal(outcome.frameHasBridge, false);
    assert.deepEqual(errors, []);
  });

  it('carries the production page through its handshake and an event', async () => {
    const { page, errors } = await bridgedPage(`${server.url}/`, { answers: true });
    await page.waitForFunction(() => window.__webviewHost.calls.includes('frontend_ready'));
    const commands = await page.evaluate(() => window.__webviewHost.calls);
    assert.deepEqual(commands.slice(0, 4), ['get_settings', 'get_monitors', 'get_updater_status', 'get_quick_access']);
    await page.evaluate(() => {
      const host = window.__webviewHost;
      const listener = host.subscriptions.find((entry) => entry.event === 'navigate');
      host.post({ deliver: listener.handler, payload: { event: 'navigate', id: listener.id, payload: 'settings' } });
    });
    await page.waitForSelector('#root > .app-shell.window-mode-panel', { state: 'attached' });
    assert.deepEqual(errors, []);
  });
});
