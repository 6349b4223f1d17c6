// The tray in the real program on a 1920x1080 screen, started hidden with the
// tutorial seen, on a session bus of its own with a stand-in tray host: the
// simulated tray's icon events and menu choices through the control channel,
// the real indicator's menu read and clicked over dbusmenu, and a restart.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable

import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";

import {
  expectWindowGeometry,
  simControl,
  sleep,
  startDisplay,
  startProgram,
  waitForPageReady,
  startTrayHost,
  waitFor,
} from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const parked = { x: -32000, y: -32000, width: 120, height: 120, mapState: "IsViewable" };
const orbit = { x: 700, y: 280, width: 520, height: 520, mapState: "IsViewable" };
const panel = { x: 350, y: 130, width: 1220, height: 820, mapState: "IsViewable" };
const trigger = { width: 56, height: 56, mapState: "IsViewable" };
const leftRelease = { verb: "tray-icon", kind: "click", button: "left", state: "released" };

const listProcesses = promisify(execFile);

// The processes in a run's process group, as [pid, command name]: a restarted
// program stays in the group of the one that started it.
async function processGroup(group) {
  const { stdout } = await listProcesses("ps", ["-e", "-o", "pid=,pgid=,comm="]);
  return stdout
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter(([, pgid]) => Number(pgid) === group)
    .map(([pid, , comm]) => [Number(pid), comm]);
}

async function programsInGroup(group) {
  const name = path.basename(program).slice(0, 15);
  return (await processGroup(group)).filter(([, comm]) => comm === name).map(([pid]) => pid);
}

async function endGroupMembers(group) {
  if ((await processGroup(group)).length === 0) return;
  try {
    process.kill(-group, "SIGKILL");
  } catch {
    return;
  }
  await waitFor("the run's processes to end", async () => (await processGroup(group)).length === 0, 5000);
}

let display;
let host;
let run;

// One run on the tray host's bus, with its own runtime folder (the
// single-instance guard) and any scenario.
async function startRun(extraEnv = {}) {
  const runtime = mkdtempSync(path.join(tmpdir(), "zorvane-runtime-"));
  const started = await startProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true },
    env: { XDG_RUNTIME_DIR: runtime, ...host.env, ...extraEnv },
  });
  const stop = started.stop;
  started.stop = async () => {
    // A program that ended by itself (or restarted) leaves its group behind: its web
    // processes, or the process it started. They end before the profile is removed.
    if (started.app.exitCode !== null) await endGroupMembers(started.app.pid);
    await stop();
    rmSync(runtime, { recursive: true, force: true });
  };
  try {
    // Each run's indicator registers with the host; the host then speaks to that one.
    await host.registered(20000);
    await waitForPageReady(started);
  } catch (error) {
    await started.stop();
    throw new Error(`${error.message}\n${started.output()}`);
  }
  return started;
}

async function stopRun() {
  if (run) await run.stop();
  run = undefined;
}

async function control(request) {
  const reply = await simControl(run, request);
  assert.equal(reply.ok, true, `${JSON.stringify(request)}: ${JSON.stringify(reply)}`);
  return reply;
}

async function exitCode(child, limitMs = 10000) {
  const ended = await Promise.race([child.exited, sleep(limitMs).then(() => null)]);
  assert.notEqual(ended, null, "the program did not end");
  return ended.code;
}

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  host = await startTrayHost();
});

after(async () => {
  await stopRun();
  if (host) await host.stop();
  if (display) await display.stop();
});

describe("the simulated tray", () => {
  let scratch;
  before(async () => {
    scratch = mkdtempSync(path.join(tmpdir(), "zorvane-tray-"));
    const scenario = path.join(scratch, "scenario.json");
    writeFileSync(scenario, JSON.stringify({ thumbnailLog: path.join(scratch, "thumbnails.jsonl") }));
    run = await startRun({ ZORVANE_SCENARIO: scenario });
  });
  after(async () => {
    await stopRun();
    rmSync(scratch, { recursive: true, force: true });
  });

  test("a left release opens the launcher and the next one collapses it", async () => {
    await expectWindowGeometry(display, "the parked Tessal", parked);
    await control(leftRelease);
    await expectWindowGeometry(display, "the launcher", orbit);
    await control(leftRelease);
    await expectWindowGeometry(display, "the trigger", trigger);
  });

  test("set_launch_at_startup writes the quoted program path to the Run key", async () => {
    const reply = await run.session.invoke("set_launch_at_startup", { enabled: true });
    assert.equal(reply.ok, true, JSON.stringify(reply));
    const entry = await control({ verb: "registry", key: "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", name: "Zorvane" });
    assert.equal(entry.value, `"${realpathSync(program)}" --hidden`);
  });

  test("Quit Zorvane ends with 0 and leaves no live thumbnail", async () => {
    await control({ verb: "open", window: { handle: -9301, process: 5120, title: "Live", bounds: [0, 0, 800, 600] } });
    const rects = [{ hwnd: "-9301", x: 10, y: 10, width: 200, height: 150, opacity: 1 }];
    const synced = await run.session.invoke("sync_previews", { rects });
    assert.equal(synced.ok, true, JSON.stringify(synced));
    const log = () =>
      readFileSync(path.join(scratch, "thumbnails.jsonl"), "utf8").trim().split("\n").map((line) => JSON.parse(line));
    assert.deepEqual(log().map((line) => line.operation), ["register"]);
    await control({ verb: "tray-menu", id: "quit" });
    assert.equal(await exitCode(run.app), 0);
    const live = new Set();
    for (const { operation, thumbnail } of log()) operation === "register" ? live.add(thumbnail) : live.delete(thumbnail);
    assert.deepEqual([...live], []);
  });
});

describe("the indicator on the session bus", () => {
  before(async () => {
    run = await startRun();
  });
  after(stopRun);

  test("registers with the tray host, titled Zorvane, with the menu in order", async () => {
    const item = await host.request({ op: "item" });
    assert.equal(item.Title, "Zorvane");
    assert.equal(item.Status, "Active");
    const { layout } = await host.request({ op: "layout" });
    assert.deepEqual(
      layout.map((entry) => (entry.type === "separator" ? "---" : entry.label)),
      [
        "Open Kalvero",
        "Open Settings",
        "Enable / Disable Hotkey",
        "Reset Shortcut to Ctrl + Alt + Space",
        "---",
        "Check for Updates",
        "Restart",
        "---",
        "Quit Zorvane",
      ],
    );
    assert.ok(layout.every((entry) => entry.enabled && entry.visible), JSON.stringify(layout));
  });

  test("Open Settings shows the panel on the settings view", async () => {
    await host.request({ op: "click", label: "Open Settings" });
    await expectWindowGeometry(display, "the settings panel", panel);
    await waitFor("the settings view", () => run.session.execute("return !!document.querySelector('.settings-screen')"), 10000);
  });

  test("Quit Zorvane ends the program with 0", async () => {
    await host.request({ op: "click", label: "Quit Zorvane" });
    assert.equal(await exitCode(run.app), 0);
  });
});


describe("Restart", () => {
  before(async () => {
    run = await startRun();
  });
  after(stopRun);

  test("leaves one parked process that is the first instance", async () => {
    await expectWindowGeometry(display, "the parked Tessal", parked);
    await control({ verb: "tray-menu", id: "restart" });
    assert.equal(await exitCode(run.app), 0);
    const [restarted] = await waitFor(
      "one restarted process",
      async () => {
        const pids = await programsInGroup(run.app.pid);
        return pids.length === 1 && pids[0] !== run.app.pid ? pids : null;
      },
      10000,
    );
    // Its control channel answers once its start-up is through.
    await waitFor("the restarted program's tray", async () => (await simControl(run, { verb: "tray" })).ok, 20000, 100);
    await expectWindowGeometry(display, "the restarted Tessal parked", parked);

    const second = spawn(program, [], { env: run.env, stdio: "ignore" });
    const code = await new Promise((resolve) => second.on("exit", (exitCode) => resolve(exitCode)));
    assert.equal(code, 0);
    await expectWindowGeometry(display, "the launcher of the restarted program", orbit);
    assert.deepEqual(await programsInGroup(run.app.pid), [restarted]);
  });
});
