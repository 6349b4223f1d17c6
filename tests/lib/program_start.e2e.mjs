// The real program end to end: it starts under its own Xvfb, the page loads and
// answers a core command, and a second start hands over to it and ends with 0.
//
//   ZORVANE_E2E_PROGRAM  the zorvane executable

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { runToExit, settingsFile, simControl, startDisplay, startLoadedProgram, waitFor, windowGeometry } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
// A private runtime folder keeps this run's single-instance guard apart from
// any other Zorvane of the same user.
const runtime = mkdtempSync(path.join(tmpdir(), "zorvane-runtime-"));
process.env.XDG_RUNTIME_DIR = runtime;

let display;
let run;

before(async () => {
  display = await startDisplay();
  run = await startLoadedProgram(program, display, [], { env: { XDG_RUNTIME_DIR: runtime } });
});

after(async () => {
  if (run) await run.stop();
  if (display) await display.stop();
  rmSync(runtime, { recursive: true, force: true });
});

test("the page loads and the core answers its start-up load", async () => {
  const status = await run.session.invoke("get_updater_status");
  assert.equal(status.ok, true, JSON.stringify(status));
  assert.equal(status.value.channel, "stable");
  assert.equal(status.value.message, "Signed GitHub stable updates are enabled.");
  // The simulated desktop's monitors are the real display's.
  const monitors = await run.session.invoke("get_monitors");
  assert.equal(monitors.ok, true, JSON.stringify(monitors));
  assert.equal(monitors.value.length, 1);
  assert.deepEqual(
    [monitors.value[0].x, monitors.value[0].y, monitors.value[0].width, monitors.value[0].height, monitors.value[0].primary],
    [0, 0, 1280, 800, true],
  );
  // The built-in desktop's application windows are listed, the tool window,
  // the cloaked window and the desktop itself are not.
  const listed = await run.session.invoke("list_windows");
  assert.equal(listed.ok, true, JSON.stringify(listed));
  assert.deepEqual(
    listed.value.windows.map((entry) => entry.title),
    [
      "Zorvane release notes \u2014 Mozilla Firefox",
      "startup.cpp - zorvane - Visual Studio Code",
      "Windows PowerShell",
      "notes.txt - Notepad",
      "Spotify Premium",
      "Task Manager",
    ],
  );
  // A window opened on the simulated desktop through its control channel is
  // listed first (topmost), under its title.
  const opened = await simControl(run, {
    verb: "open",
    window: { handle: -42, process: 5120, title: "New tab", bounds: [0, 0, 800, 600] },
  });
  assert.equal(opened.ok, true, JSON.stringify(opened));
  const relisted = await run.session.invoke("list_windows");
  assert.equal(relisted.value.windows[0].title, "New tab", JSON.stringify(relisted.value.windows));
  const refused = await simControl(run, { verb: "no such verb" });
  assert.equal(refused.ok, false);
  const unknown = await run.session.invoke("Get_updater_status");
  assert.deepEqual(unknown, { ok: false, error: "Command Get_updater_status not found" });
});

test("a second start without a display hands over, ends with 0, leaves its settings alone and the running window is shown", async () => {
  const profile = mkdtempSync(path.join(tmpdir(), "zorvane-second-"));
  // A second start hands over before it reads its settings: even a damaged
  // file keeps its bytes and its modification time, and no backup is made.
  const settingsFolder = path.dirname(settingsFile(path.join(profile, "config")));
  mkdirSync(settingsFolder, { recursive: true });
  const damaged = path.join(settingsFolder, "settings.json");
  writeFileSync(damaged, "{ not json");
  const modifiedBefore = statSync(damaged).mtimeMs;
  // From a terminal without a display it still reaches the running one.
  const env = {
    ...display.env,
    HOME: profile,
    XDG_CONFIG_HOME: path.join(profile, "config"),
    XDG_DATA_HOME: path.join(profile, "data"),
  };
  delete env.DISPLAY;
  const { code, output } = await runToExit(program, ["--hidden"], env);
  const entries = readdirSync(settingsFolder);
  const bytes = readFileSync(damaged, "utf8");
  const modifiedAfter = statSync(damaged).mtimeMs;
  rmSync(profile, { recursive: true, force: true });
  assert.equal(code, 0, output);
  assert.deepEqual(entries, ["settings.json"], output);
  assert.equal(bytes, "{ not json");
  assert.equal(modifiedAfter, modifiedBefore);
  await waitFor("the Tessal to be shown", async () => (await windowGeometry(display, "Zorvane"))?.mapState === "IsViewable", 10000);
  // The first instance is still there and still answers.
  assert.equal(run.app.exitCode, null);
  assert.equal((await run.session.invoke("get_updater_status")).ok, true);
});

test("a first start whose program library is missing says so and ends with 101", async () => {
  // The executable alone, away from the library that lies beside it in the build.
  const lone = mkdtempSync(path.join(tmpdir(), "zorvane-lone-"));
  const ownRuntime = path.join(lone, "runtime");
  mkdirSync(ownRuntime, { mode: 0o700 });
  const copy = path.join(lone, "zorvane");
  copyFileSync(program, copy);
  const started = spawn(copy, [], { env: { ...display.env, XDG_RUNTIME_DIR: ownRuntime }, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  started.stdout.on("data", (chunk) => (output += chunk));
  started.stderr.on("data", (chunk) => (output += chunk));
  const code = await new Promise((resolve) => started.on("exit", (exitCode) => resolve(exitCode)));
  rmSync(lone, { recursive: true, force: true });
  assert.equal(code, 101, output);
  assert.match(output, /^Zorvane failed to start: .*\/zorvane-lone-\w+\/lib\w+\.so/m);
});

// Opens `count` connections to a Unix socket that say nothing, and one that
// sends `header` and then a byte every 50 ms; `close()` ends them all.
async function crowd(socketPath, header, count = 16) {
  const open = () =>
    new Promise((resolve, reject) => {
      const socket = net.createConnection(socketPath);
      socket.on("connect", () => resolve(socket));
      socket.on("error", reject);
    });
  const sockets = [];
  for (let i = 0; i < count; ++i) sockets.push(await open());
  const trickler = await open();
  trickler.on("error", () => {});
  trickler.write(header);
  const timer = setInterval(() => trickler.write(" "), 50);
  sockets.push(trickler);
  return {
    close() {
      clearInterval(timer);
      for (const socket of sockets) socket.destroy();
    },
  };
}

test("idle and trickling clients on both sockets hold up neither a second start nor the control channel", async () => {
  const hidden = await run.session.invoke("hide_to_tray");
  assert.equal(hidden.ok, true, JSON.stringify(hidden));
  // Hidden, the window is parked off-screen; shown again, it is on the screen.
  const onScreen = async () => {
    const geometry = await windowGeometry(display, "Zorvane");
    return geometry && geometry.mapState === "IsViewable" && geometry.x > -1000;
  };
  await waitFor("the Tessal to be parked", async () => !(await onScreen()), 10000);
  const instance = await crowd(path.join(runtime, "com.halvorn.zorvane", "instance.sock"), Buffer.from([0x40, 0, 0, 0]));
  const control = await crowd(path.join(run.env.ZORVANE_SIM_CONTROL_DIR, "control.sock"), '{"verb":');
  try {
    // Each has two seconds: well below the 3 s a stuck connection may hold.
    const focused = await simControl(run, { verb: "foreground" }, { timeoutMs: 2000 });
    assert.equal(focused.ok, true, JSON.stringify(focused));
    const profile = mkdtempSync(path.join(tmpdir(), "zorvane-second-"));
    const { code, output } = await runToExit(
      program,
      [],
      { ...display.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, "config"), XDG_DATA_HOME: path.join(profile, "data") },
      2000,
    );
    rmSync(profile, { recursive: true, force: true });
    assert.equal(code, 0, output);
    await waitFor("the Tessal to be shown", onScreen, 10000);
  } finally {
    instance.close();
    control.close();
  }
});
