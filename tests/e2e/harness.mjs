// Drives a program built on the GTK shell end to end: its own Xvfb display with
// a compositor, the program started in automation mode, and WebKitWebDriver
// attached to it. Plain W3C WebDriver over HTTP; no npm packages needed.

import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, check, timeoutMs = 10000, stepMs = 25) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch {
      // not yet
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(stepMs);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Every helper process runs in its own process group, so ending the group
// also ends whatever it started.
function startGroup(command, args, options = {}) {
  const child = spawn(command, args, { detached: true, stdio: ["ignore", "pipe", "pipe"], ...options });
  child.output = "";
  child.stdout.on("data", (chunk) => (child.output += chunk));
  child.stderr.on("data", (chunk) => (child.output += chunk));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

async function endGroup(child) {
  if (!child) return;
  if (child.exitCode !== null || child.signalCode !== null) {
    // The leader has ended by itself; what it started (a web process still
    // writing its caches into the profile) may not have.
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // the whole group is gone
    }
    return;
  }
  try {
    process.kill(-child.pid, "SIGTERM");
  } catch {
    return;
  }
  const ended = await Promise.race([child.exited.then(() => true), sleep(2000).then(() => false)]);
  if (!ended) {
    try {
      process.kill(-child.pid, "SIGKILL");
    } catch {
      // already gone
    }
  }
}

// A display of our own: Xvfb picks a free number itself (-displayfd), so tests
// running side by side never share one; xcompmgr composites the window's
// transparency as on a desktop. `size` is the screen's, "WIDTHxHEIGHT".
export async function startDisplay({ size = "1280x800" } = {}) {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${size}x24`, "-nolisten", "tcp"], {
    detached: true,
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  xvfb.output = "";
  xvfb.stdio[2].on("data", (chunk) => (xvfb.output += chunk));
  xvfb.exited = new Promise((resolve) => xvfb.on("exit", (code, signal) => resolve({ code, signal })));
  let number = "";
  try {
    number = await new Promise((resolve, reject) => {
      let text = "";
      xvfb.stdio[3].on("data", (chunk) => {
        text += chunk;
        if (text.includes("\n")) resolve(text.trim());
      });
      xvfb.exited.then(() => reject(new Error(`Xvfb ended: ${xvfb.output}`)));
      setTimeout(() => reject(new Error("Xvfb did not start")), 10000);
    });
  } catch (error) {
    await endGroup(xvfb);
    throw error;
  }
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  const compositor = startGroup("xcompmgr", [], { env });
  await sleep(100);
  return {
    display,
    env,
    async stop() {
      await endGroup(compositor);
      await endGroup(xvfb);
    },
  };
}

export class WebDriverSession {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async request(base, method, route, body, timeoutMs = 15000) {
    const response = await fetch(base + route, {
      method,
      headers: body === undefined ? {} : { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const reply = await response.json();
    if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }

  call(method, route, body, timeoutMs) {
    return WebDriverSession.request(this.base, method, `/session/${this.id}${route}`, body, timeoutMs);
  }

  // Runs `body` (a function body) in the page with `args`; returns its value.
  execute(body, ...args) {
    return this.call("POST", "/execute/sync", { script: body, args });
  }

  // `body` gets its arguments plus a final callback that ends the call.
  executeAsync(body, args = [], timeoutMs = 15000) {
    return this.call("POST", "/execute/async", { script: body, args }, timeoutMs);
  }

  // Calls the page's bridge; resolves with {ok, value} so rejections are data.
  invoke(command, args = {}) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.__ZORVANE_SHELL__.invoke(arguments[0], arguments[1]).then(
         (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      [command, args],
    );
  }

  async screenshot() {
    return Buffer.from(await this.call("GET", "/screenshot"), "base64");
  }
}

// The settings file of a run whose XDG_CONFIG_HOME is `configHome`.
// Runs a program to its end: its exit code (or, past the limit, "still running after N s" and
// the program killed) and everything it wrote.
export async function runToExit(program, args, env, limitMs = 10000) {
  const child = spawn(program, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (chunk) => (output += chunk));
  child.stderr.on("data", (chunk) => (output += chunk));
  const code = await new Promise((resolve) => {
    const limit = setTimeout(() => {
      child.kill("SIGKILL");
      resolve(`still running after ${limitMs / 1000} s`);
    }, limitMs);
    child.on("exit", (exitCode) => {
      clearTimeout(limit);
      resolve(exitCode);
    });
  });
  return { code, output };
}

export function settingsFile(configHome) {
  return path.join(configHome, "Halvorn", "Zorvane", "config", "settings.json");
}

// Starts the program under automation on the display, attaches WebKitWebDriver
// and opens a session. `startedAt` is the wall-clock time of the program's start.
// Options: `settings`, an object written as the settings file before the start;
// `env`, variables added to the program's environment. The returned `env` is
// the program's environment without the automation variables, so a second
// start can be spawned with it.
export async function startProgram(program, display, args = [], { settings, env: extraEnv = {} } = {}) {
  const inspectorPort = await freePort();
  const driverPort = await freePort();
  const profile = mkdtempSync(path.join(tmpdir(), "zorvane-e2e-"));
  const plainEnv = {
    ...display.env,
    HOME: profile,
    XDG_CONFIG_HOME: path.join(profile, "config"),
    XDG_DATA_HOME: path.join(profile, "data"),
    XDG_CACHE_HOME: path.join(profile, "cache"),
    // Each run drives its own simulated desktop: runs side by side never share a control socket.
    ZORVANE_SIM_CONTROL_DIR: path.join(profile, "sim"),
    // The page checks for updates a few seconds after start: a test build asks a
    // loopback port where nothing listens, unless the test serves its own feed.
    ZORVANE_TEST_UPDATE_BASE: "https://127.0.0.1:9/zorvane/",
    ...extraEnv,
  };
  const env = { ...plainEnv, ZORVANE_AUTOMATION: "1", WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}` };
  if (settings !== undefined) {
    const file = settingsFile(plainEnv.XDG_CONFIG_HOME);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, JSON.stringify(settings, null, 2));
  }
  const startedAt = Date.now();
  const app = startGroup(program, args, { env });
  const driver = startGroup("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], {
    env: display.env,
  });
  const base = `http://127.0.0.1:${driverPort}`;
  const stop = async () => {
    await endGroup(driver);
    await endGroup(app);
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 50 });
  };
  try {
    await waitFor("WebKitWebDriver", () => WebDriverSession.request(base, "GET", "/status", undefined, 1000), 10000);
    const created = await waitFor(
      "a WebDriver session",
      () => WebDriverSession.request(base, "POST", "/session", { capabilities: {} }, 5000),
      30000,
      200,
    );
    const session = new WebDriverSession(base, created.sessionId);
    return { app, driver, session, startedAt, stop, env: plainEnv, profile, output: () => app.output + driver.output };
  } catch (error) {
    const output = app.output + driver.output;
    await stop();
    throw new Error(`${error.message}\n${output}`);
  }
}

// startProgram with a private runtime folder (so the run's single-instance guard
// meets no other Zorvane of this user), removed again by the run's `stop`, and
// resolving once the page's load event has passed. A run whose `env` names its
// own XDG_RUNTIME_DIR keeps that one.
export async function startLoadedProgram(program, display, args = [], options = {}) {
  const own = options.env?.XDG_RUNTIME_DIR === undefined;
  const runtime = own ? mkdtempSync(path.join(tmpdir(), "zorvane-runtime-")) : options.env.XDG_RUNTIME_DIR;
  let run;
  try {
    run = await startProgram(program, display, args, { ...options, env: { ...options.env, XDG_RUNTIME_DIR: runtime } });
  } catch (error) {
    if (own) rmSync(runtime, { recursive: true, force: true });
    throw error;
  }
  const stop = run.stop;
  run.stop = async () => {
    await stop();
    if (own) rmSync(runtime, { recursive: true, force: true });
  };
  run.runtime = runtime;
  try {
    await waitForPageReady(run);
  } catch (error) {
    const output = run.output();
    await run.stop();
    throw new Error(`${error.message}\n${output}`);
  }
  return run;
}

// Waits until the page has loaded, subscribed to the program's events and said so with
// "frontend_ready": the program's answer to it (park, show or the tutorial's panel) is the
// first entry of the visibility trace. Events sent before that would find no listener.
export async function waitForPageReady(run, limitMs = 20000) {
  await waitFor("the page's load event", () => run.session.execute("return performance.timing.loadEventEnd > 0"), limitMs);
  await waitFor(
    "the page's frontend_ready",
    async () => {
      const reply = await run.session.invoke("visibility_diagnostics", {});
      return reply.ok && reply.value.length > 0;
    },
    limitMs,
    50,
  );
}

// Sends one request to the simulated desktop of a run started by `startProgram`
// (one JSON line to its control socket) and answers the parsed reply line.
// `{"ok":false,...}` replies are answered too; a socket error or no reply within
// `timeoutMs` rejects.
export function simControl(run, request, { timeoutMs = 5000 } = {}) {
  const socketPath = path.join(run.env.ZORVANE_SIM_CONTROL_DIR, "control.sock");
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(socketPath);
    let buffer = "";
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error(`no reply from the control channel to ${JSON.stringify(request)}`));
    }, timeoutMs);
    socket.setEncoding("utf8");
    socket.on("connect", () => socket.write(`${JSON.stringify(request)}\n`));
    socket.on("data", (chunk) => {
      buffer += chunk;
      const end = buffer.indexOf("\n");
      if (end < 0) return;
      clearTimeout(timer);
      socket.end();
      try {
        resolve(JSON.parse(buffer.slice(0, end)));
      } catch (error) {
        reject(error);
      }
    });
    socket.on("error", (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

export async function x11(display, command, ...args) {
  const { stdout } = await run(command, args, { env: display.env, timeout: 10000 });
  return stdout;
}

// The X server's view of the top-level window titled `title`: its id,
// absolute position, size and map state, or null when there is none. GDK's hidden
// leader window carries the class "Zorvane" too, so only the title counts.
export async function windowGeometry(display, title) {
  const tree = await x11(display, "xwininfo", "-root", "-children");
  const line = tree.split("\n").find((entry) => entry.trim().split(/\s+/)[1] === `${JSON.stringify(title)}:`);
  if (!line) return null;
  const id = line.trim().split(/\s+/)[0];
  const info = await x11(display, "xwininfo", "-id", id);
  const field = (name) => info.match(new RegExp(`${name}:\\s*(\\S+)`))[1];
  return {
    id,
    x: Number(field("Absolute upper-left X")),
    y: Number(field("Absolute upper-left Y")),
    width: Number(field("Width")),
    height: Number(field("Height")),
    mapState: field("Map State"),
  };
}

// Waits until the window titled `title` shows the `expected` fields and still holds them once the
// late configure events are through; a failure reports the last view seen.
export async function expectWindowGeometry(display, what, expected, title = "Zorvane", limitMs = 10000) {
  let seen = null;
  const holds = async () => {
    seen = await windowGeometry(display, title);
    return seen !== null && Object.keys(expected).every((key) => seen[key] === expected[key]);
  };
  try {
    await waitFor(what, holds, limitMs);
    await sleep(300);
    if (await holds()) return;
  } catch {
    // reported below
  }
  const shown = seen && Object.fromEntries(Object.keys(expected).map((key) => [key, seen[key]]));
  assert.deepEqual(shown, expected, `${what}: the X server's view of the window`);
}

export { endGroup, freePort, sleep, startGroup, waitFor };

// A session bus of its own (dbus-run-session) with the stand-in tray host of
// tests/support/tray_watcher.py on it. Debian's python3 runs it: a python3
// earlier on the PATH may lack the GObject bindings. `env` holds the bus for
// the program; `registered()` waits for an item; `request(op)` answers the
// host's reply to one request.
export async function startTrayHost() {
  const script = new URL("../support/tray_watcher.py", import.meta.url).pathname;
  const host = spawn("dbus-run-session", ["--", "/usr/bin/python3", script], {
    detached: true,
    stdio: ["pipe", "pipe", "pipe"],
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: "" },
  });
  host.exited = new Promise((resolve) => host.on("exit", (code, signal) => resolve({ code, signal })));
  let errors = "";
  host.stderr.on("data", (chunk) => (errors += chunk));
  const lines = [];
  const waiting = [];
  let pending = "";
  host.stdout.setEncoding("utf8");
  host.stdout.on("data", (chunk) => {
    pending += chunk;
    for (let end = pending.indexOf("\n"); end >= 0; end = pending.indexOf("\n")) {
      const line = pending.slice(0, end);
      pending = pending.slice(end + 1);
      // Services the bus starts write to the same output: only the host's lines count.
      if (line.startsWith("{")) lines.push(JSON.parse(line));
    }
    for (const wake of waiting.splice(0)) wake();
  });
  const next = (what, test, limitMs = 10000) =>
    new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the tray host gave no ${what}: ${errors}`)), limitMs);
      const look = () => {
        const at = lines.findIndex(test);
        if (at < 0) return waiting.push(look);
        clearTimeout(timer);
        resolve(lines.splice(at, 1)[0]);
      };
      look();
    });
  const stop = () => endGroup(host);
  try {
    const { address } = await next("bus address", (line) => "address" in line);
    return {
      // No accessibility bus: nothing here reads it, and its start slows every run.
      env: { DBUS_SESSION_BUS_ADDRESS: address, NO_AT_BRIDGE: "1" },
      registered: (limitMs) => next("registration", (line) => "registered" in line, limitMs),
      async request(op) {
        host.stdin.write(`${JSON.stringify(op)}\n`);
        const reply = await next(`reply to ${op.op}`, (line) => !("registered" in line));
        if (reply.error) throw new Error(`tray host: ${reply.error}`);
        return reply;
      },
      stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
