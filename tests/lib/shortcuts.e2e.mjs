// The global shortcuts in the real program on a 1920x1080 screen, pressed on
// the simulated desktop's keyboard through its control channel.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable

import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { simControl, sleep, startDisplay, startLoadedProgram, waitFor, windowGeometry } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const orbit = { x: 700, y: 280, width: 520, height: 520, mapState: "IsViewable" };

let display;
let run;

const startRun = (settings) =>
  startLoadedProgram(program, display, ["--hidden"], { settings: { tutorialSeen: true, ...settings } });

async function stopRun() {
  if (run) await run.stop();
  run = undefined;
}

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
});

after(async () => {
  await stopRun();
  if (display) await display.stop();
});

async function control(request) {
  const reply = await simControl(run, request);
  assert.equal(reply.ok, true, `${JSON.stringify(request)}: ${JSON.stringify(reply)}`);
  return reply;
}

async function tap(shortcut) {
  await control({ verb: "press", shortcut });
  await control({ verb: "release", shortcut });
}

async function geometryIs(what, expected) {
  await waitFor(
    what,
    async () => {
      const seen = await windowGeometry(display, "Zorvane");
      return seen !== null && Object.keys(expected).every((key) => seen[key] === expected[key]);
    },
    10000,
  );
}

// Waits for the Tessal's last recorded mode to be `nextMode`; a timeout shows the trace's tail.
async function modeBecomes(what, nextMode) {
  try {
    await waitFor(what, async () => (await mode()).nextMode === nextMode, 10000);
  } catch (error) {
    const trace = (await run.session.invoke("visibility_diagnostics", {})).value.slice(-6);
    throw new Error(`${error.message}: ${JSON.stringify(trace.map((e) => [e.reason, e.nextMode]))}`);
  }
}

async function mode() {
  const reply = await run.session.invoke("visibility_diagnostics", {});
  return reply.value.at(-1);
}

describe("the primary shortcut", () => {
  before(async () => {
    run = await startRun({});
  });
  after(stopRun);

  test("a press and release opens the launcher, the next press collapses it", async () => {
    assert.deepEqual((await control({ verb: "shortcuts" })).shortcuts, ["Ctrl+Alt+Space"]);
    await tap("Ctrl+Alt+Space");
    await geometryIs("the launcher", orbit);
    await tap("Ctrl+Alt+Space");
    await modeBecomes("the collapse", "compact");
  });

  test("a quick second press returns to the window that was in front before", async () => {
    const [a, b] = [-9101, -9102];
    await control({ verb: "open", window: { handle: a, process: 5120, title: "Window A", bounds: [0, 0, 800, 600] } });
    await control({ verb: "open", window: { handle: b, process: 5120, title: "Window B", bounds: [0, 0, 800, 600] } });
    await control({ verb: "focus", handle: b });
    await sleep(400);
    await tap("Ctrl+Alt+Space");
    await geometryIs("the launcher over B", orbit);
    await tap("Ctrl+Alt+Space");
    await modeBecomes("the collapse", "compact");
    await control({ verb: "focus", handle: a });
    await sleep(400);
    await tap("Ctrl+Alt+Space");
    await sleep(200);
    await tap("Ctrl+Alt+Space");
    await waitFor("B in front", async () => (await control({ verb: "foreground" })).handle === b, 10000);
    // The first press toggled the Tessal open, the second collapsed it without toggling.
    const reasons = (await run.session.invoke("visibility_diagnostics", {})).value.map((e) => e.reason);
    const toggled = reasons.lastIndexOf("configured-hotkey");
    assert.ok(reasons.slice(toggled).includes("collapse"), JSON.stringify(reasons.slice(-6)));
    assert.equal((await mode()).nextMode, "compact");
  });

  test("apply_hotkey moves the summon to another combination", async () => {
    await sleep(400);
    const reply = await run.session.invoke("apply_hotkey", { shortcut: "shift+ctrl+k" });
    assert.equal(reply.ok, true, JSON.stringify(reply));
    assert.equal(reply.value.shortcut, "Ctrl+Shift+K");
    assert.deepEqual((await control({ verb: "shortcuts" })).shortcuts, ["Ctrl+Shift+K"]);
    await tap("Ctrl+Shift+K");
    await geometryIs("the launcher", orbit);
  });
});

describe("holding the primary shortcut, and a favourite's own shortcut", () => {
  const notepad = "C:\\Windows\\System32\\notepad.exe";
  const notepadWindow = 0x51a2c; // the built-in desktop's minimised Notepad
  before(async () => {
    run = await startRun({
      holdToSwitch: true,
      favoriteApps: [notepad],
      favoriteShortcuts: { [notepad]: "Ctrl+Alt+N" },
    });
  });
  after(stopRun);

  test("a release after the page's scan switches to the window it selected", async () => {
    // The topmost listed window is the page's first choice; focusing another one while the
    // shortcut is held shows that the release acts on the scan's selection.
    const [picked, other] = [-9201, -9202];
    await control({ verb: "open", window: { handle: other, process: 5120, title: "Other", bounds: [0, 0, 800, 600] } });
    await control({ verb: "open", window: { handle: picked, process: 5120, title: "Picked", bounds: [0, 0, 800, 600] } });
    await control({ verb: "focus", handle: picked });
    await control({ verb: "press", shortcut: "Ctrl+Alt+Space" });
    await geometryIs("the launcher", orbit);
    // The page lists the windows as the Tessal opens; the program records that enumeration.
    await waitFor("the page's scan", async () => (await run.session.invoke("diagnostics")).value.lastEnumerationMs !== null, 10000);
    await control({ verb: "focus", handle: other });
    assert.equal((await control({ verb: "foreground" })).handle, other);
    await control({ verb: "release", shortcut: "Ctrl+Alt+Space" });
    await waitFor("the selection in front", async () => (await control({ verb: "foreground" })).handle === picked, 10000);
    await modeBecomes("the collapse", "compact");
  });

  test("a dedicated shortcut of an open favourite brings its window forward, the Tessal untouched", async () => {
    assert.deepEqual([...(await control({ verb: "shortcuts" })).shortcuts].sort(), ["Ctrl+Alt+N", "Ctrl+Alt+Space"]);
    const trace = (await run.session.invoke("visibility_diagnostics", {})).value.length;
    const before = await windowGeometry(display, "Zorvane");
    await tap("Ctrl+Alt+N");
    await waitFor("Notepad in front", async () => (await control({ verb: "foreground" })).handle === notepadWindow, 10000);
    await sleep(300);
    assert.equal((await run.session.invoke("visibility_diagnostics", {})).value.length, trace);
    assert.deepEqual(await windowGeometry(display, "Zorvane"), before);
  });
});
