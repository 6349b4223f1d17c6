// The controller summon in the real program on a 1920x1080 screen, with the
// simulated pads set through the simulated desktop's control channel.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable

import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { simControl, sleep, startDisplay, startLoadedProgram, waitFor, windowGeometry } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const orbit = { x: 700, y: 280, width: 520, height: 520, mapState: "IsViewable" };
const START = 0x0010;
const DPAD_UP = 0x0001;

let display;
let run;
let scratch;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  scratch = mkdtempSync(path.join(tmpdir(), "zorvane-controller-"));
  run = await startLoadedProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true },
    env: { XDG_RUNTIME_DIR: scratch },
  });
});

after(async () => {
  if (run) await run.stop();
  if (display) await display.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

async function control(request) {
  const reply = await simControl(run, request);
  assert.equal(reply.ok, true, `${JSON.stringify(request)}: ${JSON.stringify(reply)}`);
  return reply;
}

const pad = (buttons) => control({ verb: "pad", index: 1, buttons });

async function trace() {
  return (await run.session.invoke("visibility_diagnostics", {})).value;
}

const summons = async () => (await trace()).filter((entry) => entry.reason === "saved-controller-chord");

test("the saved chord on the second pad toggles the Tessal once per press", async () => {
  await control({ verb: "pad", index: 0, connected: false });
  await pad(0);
  await pad(START | DPAD_UP);
  await waitFor(
    "the launcher",
    async () => {
      const seen = await windowGeometry(display, "Zorvane");
      return seen !== null && Object.keys(orbit).every((key) => seen[key] === orbit[key]);
    },
    10000,
  );
  assert.equal((await summons()).length, 1);

  // Tapping D-pad up again while START stays held is the same press, also past the guard.
  await sleep(400);
  await pad(START);
  await sleep(100);
  await pad(START | DPAD_UP);
  await sleep(500);
  assert.equal((await summons()).length, 1);

  await pad(0);
  await sleep(400);
  await pad(START | DPAD_UP);
  await waitFor("the collapse", async () => (await summons()).length === 2, 10000);
  assert.equal((await summons()).at(-1).nextMode, "compact");
  await waitFor("the collapse", async () => (await trace()).at(-1).nextMode === "compact", 10000);
  await pad(0);
});

test("the diagnostics name the pad that answers, and the export carries the summons", async () => {
  await pad(START);
  // The poll thread may still hold the previous test's buttons for a tick or two.
  let status = null;
  await waitFor(
    "the second pad's held button in the status",
    async () => {
      const reply = await run.session.invoke("controller_diagnostics", {});
      if (reply.ok) status = reply.value;
      return status?.liveButtons.join() === "Options / Menu";
    },
    5000,
  ).catch(() => {});
  assert.equal(status.controllerName, "XInput Controller 2");
  assert.equal(status.connected, true);
  assert.deepEqual(status.liveButtons, ["Options / Menu"]);
  await pad(0);

  const file = path.join(scratch, "diagnostics.txt");
  const reply = await run.session.invoke("export_visibility_diagnostics", { path: file });
  assert.equal(reply.ok, true, JSON.stringify(reply));
  const exported = JSON.parse(readFileSync(file, "utf8"));
  assert.ok(
    exported.visibility.some((entry) => entry.reason === "saved-controller-chord"),
    JSON.stringify(exported.visibility.map((entry) => entry.reason)),
  );
});

test("the chord recorder saves the pad's chord with A after a release, and B leaves it", async () => {
  const A = 0x1000;
  const B = 0x2000;
  const DPAD_RIGHT = 0x0008;
  const shown = (selector) => run.session.execute("return !!document.querySelector(arguments[0])", selector);
  const clickText = (selector, text) =>
    run.session.execute(
      "const node = [...document.querySelectorAll(arguments[0])].find((n) => n.textContent.includes(arguments[1])); node?.click(); return !!node;",
      selector,
      text,
    );
  const savedChord = async () => (await run.session.invoke("get_settings", {})).value.controllerSummonBinding;
  const openRecorder = async () => {
    assert.equal((await run.session.invoke("set_window_mode", { mode: "panel" })).ok, true);
    await waitFor("the settings screen", async () => (await shown(".settings-screen")) || ((await clickText(".sidebar button", "Settings")) && false), 10000, 100);
    await waitFor("the controller tab", () => clickText(".settings-tabs button", "Audio & Controller"), 5000, 50);
    await waitFor("the chord recorder", async () => (await clickText("button", "Bind controller")) && shown(".controller-recorder"), 5000, 50);
  };
  const captured = () => run.session.execute("return document.querySelector('.hotkey-capture strong')?.textContent");

  await openRecorder();
  await pad(START | DPAD_RIGHT);
  await waitFor("the captured chord", async () => (await captured()) === "OPTIONS / MENU + D-PAD RIGHT", 5000, 50);
  // A held while the chord still is does not save.
  await pad(START | DPAD_RIGHT | A);
  await sleep(300);
  assert.equal(await savedChord(), "menu+dpad-up");
  await pad(0);
  await sleep(300);
  await pad(A);
  await waitFor("the saved chord", async () => (await savedChord()) === "menu+dpad-right", 5000, 50);
  await waitFor("the recorder closed", async () => !(await shown(".controller-recorder")), 5000, 50);
  await pad(0);

  await openRecorder();
  await pad(START | DPAD_UP);
  await waitFor("the captured chord", async () => (await captured()) === "OPTIONS / MENU + D-PAD UP", 5000, 50);
  await pad(B);
  await waitFor("the recorder closed by B", async () => !(await shown(".controller-recorder")), 5000, 50);
  await pad(0);
  assert.equal(await savedChord(), "menu+dpad-right");
});
