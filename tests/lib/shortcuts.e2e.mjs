// The global shortcuts in the real program on a 1920x1080 screen, pressed on
// the simulated desktop's keyboard through its control channel.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable

import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { simControl, sleep, startDisplay, startProgram, waitFor, windowGeometry } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const orbit = { x: 700, y: 280, width: 520, height: 520, mapState: "IsViewable" };

let display;
let run;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  const runtime = mkdtempSync(path.join(tmpdir(), "zorvane-runtime-"));
  run = await startProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true },
    env: { XDG_RUNTIME_DIR: runtime },
  });
  const stop = run.stop;
  run.stop = async () => {
    await stop();
    rmSync(runtime, { recursive: true, force: true });
  };
  await waitFor("the page's load event", () => run.session.execute("return performance.timing.loadEventEnd > 0"), 20000);
});

after(async () => {
  if (run) await run.stop();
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

async function mode() {
  const reply = await run.session.invoke("visibility_diagnostics", {});
  return reply.value.at(-1);
}

describe("the primary shortcut", () => {
  test("a press and release opens the launcher, the next press collapses it", async () => {
    assert.deepEqual((await control({ verb: "shortcuts" })).shortcuts, ["Ctrl+Alt+Space"]);
    await tap("Ctrl+Alt+Space");
    await geometryIs("the launcher", orbit);
    await tap("Ctrl+Alt+Space");
    await waitFor("the collapse", async () => (await mode()).nextMode === "compact", 10000);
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
    await waitFor("the collapse", async () => (await mode()).nextMode === "compact", 10000);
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
