// The Tessal in the real program on a 1920x1080 screen: parked when started
// hidden, opened by a second start, collapsed to its trigger, parked again by
// a close request, and the panel of a first run. Every step is checked against the X server's own view of the
// window, which is what a person sees.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable
//   ZORVANE_E2E_ARTIFACTS  folder for the screenshots (a temporary one if unset)
//   ZORVANE_E2E_X_POINTER  the X input helper (asks a window to close)

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { expectWindowGeometry, startDisplay, startLoadedProgram, waitFor, windowGeometry, x11 } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const xPointer = process.env.ZORVANE_E2E_X_POINTER;
const artifacts = process.env.ZORVANE_E2E_ARTIFACTS || mkdtempSync(path.join(tmpdir(), "zorvane-tessal-"));
mkdirSync(artifacts, { recursive: true });

// On this screen the work area is the whole screen (no panels without a
// window manager) and the scale is 1, so physical pixels are the layout's.
const parked = { x: -32000, y: -32000, width: 120, height: 120, mapState: "IsViewable" };
const orbit = { x: 700, y: 280, width: 520, height: 520, mapState: "IsViewable" };
const panel = { x: 350, y: 130, width: 1220, height: 820, mapState: "IsViewable" };
// A medium trigger against the right edge: 56 square, 12 in from the edge.
const triggerRight = { x: 1852, y: 512, width: 56, height: 56, mapState: "IsViewable" };

let display;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
});

after(async () => {
  if (display) await display.stop();
});

// The window reaches its geometry asynchronously, and must still hold it once
// the late configure events are through; the last view seen is what a failure
// reports.
const expectGeometry = (what, expected) => expectWindowGeometry(display, what, expected, "Zorvane", 10000);

async function screenshot(name) {
  const file = path.join(artifacts, name);
  await x11(display, "import", "-window", "root", file);
  return file;
}

// 0 when the screenshot is one flat colour inside the rectangle.
async function spread(file, { x, y, width, height }) {
  return Number(await x11(display, "convert", file, "-crop", `${width}x${height}+${x}+${y}`, "+repage",
                          "-format", "%[fx:standard_deviation]", "info:"));
}

async function invoked(session, command, args) {
  const reply = await session.invoke(command, args);
  assert.equal(reply.ok, true, `${command}: ${JSON.stringify(reply)}`);
  return reply.value;
}

// The newest visibility-trace entry; `visible` is the real window's answer.
async function lastTrace(session) {
  const trace = await invoked(session, "visibility_diagnostics");
  const entry = trace.at(-1);
  return entry && [entry.previousMode, entry.nextMode, entry.reason, entry.visible];
}

const startRun = (args, settings) => startLoadedProgram(program, display, args, { settings });

describe("started hidden with the tutorial seen", () => {
  let run;
  before(async () => {
    run = await startRun(["--hidden"], { tutorialSeen: true, dockEdge: "right" });
  });
  after(async () => {
    if (run) await run.stop();
  });

  test("the window is parked off-screen, small and still mapped", async () => {
    await expectGeometry("the parked Tessal", parked);
    // Recorded before the window was first shown.
    assert.deepEqual(await lastTrace(run.session), ["compact", "hidden", "hide", false]);
  });

  test("a second start hands over, exits 0 and opens the launcher centred", async () => {
    const second = spawn(program, [], { env: run.env, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    second.stdout.on("data", (chunk) => (output += chunk));
    second.stderr.on("data", (chunk) => (output += chunk));
    const code = await new Promise((resolve) => second.on("exit", (exitCode) => resolve(exitCode)));
    assert.equal(code, 0, output);
    await expectGeometry("the launcher", orbit);
    // The parked window was still shown when the open was recorded.
    assert.deepEqual(await lastTrace(run.session), ["compact", "orbit", "show-mode", true]);
    // The page answers "tessal-open" with its ready report, which the native
    // side turns into the open latency.
    const latency = await waitFor(
      "the open latency",
      async () => (await invoked(run.session, "diagnostics")).lastOpenMs,
      10000,
      100,
    );
    assert.ok(latency > 0, `lastOpenMs ${latency}`);
    await screenshot("tessal-orbit.png");
  });

  test("cancel collapses to the trigger at its edge and stores no position of its own", async () => {
    assert.equal(await invoked(run.session, "cancel_tessal"), null);
    await expectGeometry("the trigger", triggerRight);
    await screenshot("tessal-trigger.png");
    // The program's own moves arrive as late configure events; none of them
    // may be taken for the user dragging the trigger.
    const settings = await invoked(run.session, "get_settings");
    assert.deepEqual([settings.triggerX, settings.triggerY], [null, null]);
    // From the trigger a second start opens the launcher again.
    const second = spawn(program, [], { env: run.env, stdio: "ignore" });
    assert.equal(await new Promise((resolve) => second.on("exit", resolve)), 0);
    await expectGeometry("the launcher from the trigger", orbit);
  });

  test("a close request parks the window and the program keeps running", async () => {
    const { id } = await windowGeometry(display, "Zorvane");
    await x11(display, xPointer, "close", String(Number(id)));
    await expectGeometry("the Tessal parked after the close request", parked);
    assert.deepEqual(await lastTrace(run.session), ["orbit", "hidden", "hide-and-restore", true]);
    assert.equal(run.app.exitCode, null);
  });
});

describe("a first run with default settings", () => {
  let run;
  before(async () => {
    run = await startRun([]);
  });
  after(async () => {
    if (run) await run.stop();
  });

  test("opens the panel for the tutorial, centred", async () => {
    await expectGeometry("the panel", panel);
    assert.deepEqual(await lastTrace(run.session), ["compact", "panel", "show-mode", false]);
    // The page paints into the window where the X server shows it, and
    // nowhere else: the screen beside the panel stays the bare background.
    const file = await waitFor(
      "the panel to be painted",
      async () => {
        const shot = await screenshot("tessal-panel.png");
        return (await spread(shot, panel)) > 0 ? shot : null;
      },
      20000,
      250,
    );
    assert.equal(await spread(file, { x: 0, y: 0, width: panel.x, height: 1080 }), 0);
    assert.equal(await spread(file, { x: 0, y: 0, width: 1920, height: panel.y }), 0);
  });
});
