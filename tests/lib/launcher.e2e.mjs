// The radial launcher in the real program on a 1920x1080 screen over the
// built-in desktop: a second start opens it on the desktop's windows, a click
// on a window tile switches to that window and collapses to the trigger. The
// X server's view of the window and X screen captures (with the compositor,
// so transparency shows as a person sees it) are what the checks read.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable
//   ZORVANE_E2E_ARTIFACTS  folder for the screenshots (a temporary one if unset)
//   ZORVANE_E2E_X_POINTER  the X input helper (clicks at a screen point)

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { expectWindowGeometry, sleep, startDisplay, startLoadedProgram, waitFor, x11 } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const xPointer = process.env.ZORVANE_E2E_X_POINTER;
const artifacts = process.env.ZORVANE_E2E_ARTIFACTS || mkdtempSync(path.join(tmpdir(), "zorvane-launcher-"));
mkdirSync(artifacts, { recursive: true });

// The work area is the whole screen here (no panels without a window manager) at scale 1.
const orbit = { x: 700, y: 280, width: 520, height: 520, mapState: "IsViewable" };
// A medium trigger against the right edge: 56 square, 12 in from the edge.
const triggerRight = { x: 1852, y: 512, width: 56, height: 56, mapState: "IsViewable" };

let display;
let run;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  run = await startLoadedProgram(program, display, ["--hidden"], { settings: { tutorialSeen: true, dockEdge: "right" } });
});

after(async () => {
  if (run) await run.stop();
  if (display) await display.stop();
});

const expectGeometry = (what, expected) => expectWindowGeometry(display, what, expected, "Zorvane", 15000);

async function invoked(command, args) {
  const reply = await run.session.invoke(command, args);
  assert.equal(reply.ok, true, `${command}: ${JSON.stringify(reply)}`);
  return reply.value;
}

// Resolves once the page's keyframe animations of the open or the collapse have run, the tiles'
// 340 ms glide to their places with them (rotation restarts those glides every tick), and two
// more frames were painted.
async function settled() {
  await waitFor(
    "the open animations",
    () =>
      run.session.execute(
        `return document.getAnimations().every((a) => !(a instanceof CSSAnimation) || a.playState !== "running" || a.effect?.getComputedTiming().iterations === Infinity)`,
      ),
    10000,
    50,
  );
  await sleep(400);
  await run.session.executeAsync(
    "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));",
    [],
    20000,
  );
}

// The colour statistics of a rectangle of an X screen capture.
async function capture(name, { x, y, width, height }) {
  const file = path.join(artifacts, name);
  await x11(display, "import", "-window", "root", file);
  const [spread, mean] = (
    await x11(display, "convert", file, "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-format",
              "%[fx:standard_deviation] %[fx:mean]", "info:")
  ).split(" ").map(Number);
  return { file, spread, mean };
}

// The desktop behind the window is one flat colour; a painted wheel is far from it.
async function paintedCapture(name, rect, minimum) {
  let last = null;
  await waitFor(
    `a painted ${name}`,
    async () => {
      last = await capture(name, rect);
      return last.spread > minimum;
    },
    15000,
    250,
  ).catch(() => {});
  assert.ok(last && last.spread > minimum, `${name}: colour spread ${last?.spread} (${last?.file})`);
  return last;
}

describe("the launcher over the built-in desktop", () => {
  test("the second start lists the desktop's windows; a tile click switches and collapses to the trigger", async () => {
    const second = spawn(program, [], { env: run.env, stdio: "ignore" });
    assert.equal(await new Promise((resolve) => second.on("exit", resolve)), 0);
    await expectGeometry("the launcher", orbit);
    const listed = await invoked("list_windows");
    assert.ok(listed.windows.length >= 2, `windows ${listed.windows.length}`);
    const titles = listed.windows.filter((window) => !/fortniteclient/i.test(window.executable)).map((window) => window.title);
    const expected = titles.slice(0, 7);
    const tiles = await waitFor(
      "window tiles",
      async () => {
        const labels = await run.session.execute(
          "return [...document.querySelectorAll('.radial-item')].map((node) => node.getAttribute('aria-label'))",
        );
        // The open windows arrive after the wheel first shows: wait for them.
        return expected.every((title) => labels.some((label) => label.startsWith(title))) ? labels : null;
      },
      10000,
      100,
    );
    for (const title of titles.slice(0, 7)) {
      assert.ok(tiles.some((label) => label.startsWith(title)), `${title} among ${tiles.join(" | ")}`);
    }
    await settled();
    const wheel = await paintedCapture("launcher-wheel.png", orbit, 0.08);
    // The square window's corners stay transparent around the round wheel: they show the desktop.
    const corner = await capture("launcher-corner.png", { x: orbit.x, y: orbit.y, width: 12, height: 12 });
    const desktop = await capture("launcher-corner.png", { x: orbit.x - 24, y: orbit.y, width: 12, height: 12 });
    assert.equal(corner.spread, 0, "the window's corner is flat");
    assert.equal(corner.mean, desktop.mean, "the window's corner shows the desktop");
    assert.ok(wheel.spread > 0.08);

    // The second window of the list, so the switch visibly changes the order (the built-in
    // desktop's last window is an elevated one that refuses the focus).
    const target = listed.windows.filter((window) => titles.includes(window.title))[1];
    // The wheel turns until the pointer rests on a tile: point at the tile, wait for the wheel
    // to stop under it, and click where the tile then stands.
    const tileCentre = async () => {
      const box = await run.session.execute(
        `const node = [...document.querySelectorAll('.radial-item')].find((n) => n.getAttribute('aria-label').startsWith(arguments[0]));
         const r = node.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
        target.title,
      );
      return [String(Math.round(orbit.x + box.x)), String(Math.round(orbit.y + box.y))];
    };
    await waitFor(
      "the pointer resting on the tile",
      async () => {
        await x11(display, xPointer, "move", ...(await tileCentre()));
        return run.session.execute(
          `return !!document.querySelector('.radial-item-layer.is-paused') &&
             !!document.querySelector('.radial-item:hover')?.getAttribute('aria-label').startsWith(arguments[0])`,
          target.title,
        );
      },
      10000,
      100,
    );
    await x11(display, xPointer, "click", ...(await tileCentre()));
    await expectGeometry("the trigger after the switch", triggerRight);
    await settled();
    await paintedCapture("launcher-trigger.png", triggerRight, 0.05);
    const after = await invoked("list_windows");
    assert.equal(after.windows[0].hwnd, target.hwnd);
  });

  test("a right click off the tiles opens no menu of the web view, and a pointer move then turns nothing", async () => {
    const second = spawn(program, [], { env: run.env, stdio: "ignore" });
    assert.equal(await new Promise((resolve) => second.on("exit", resolve)), 0);
    await expectGeometry("the launcher", orbit);
    await waitFor("the tiles", () => run.session.execute("return document.querySelectorAll('.radial-item').length > 1"), 10000, 100);
    await settled();
    const selected = () => run.session.execute("return document.querySelector('.radial-item.selected').getAttribute('aria-label')");
    // The X server's mapped windows: the web view's menu would be one more.
    const mapped = async () =>
      (await x11(display, "xwininfo", "-root", "-children")).split("\n").filter((line) => /^\s+0x/.test(line)).length;
    const box = await run.session.execute(
      "const r = document.querySelector('.radial-launcher').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };",
    );
    // A background point between two bottom tiles, inside the segment ring.
    const spot = { x: Math.round(orbit.x + box.x - 42), y: Math.round(orbit.y + box.y + 101) };
    const before = await selected();
    const windowsBefore = await mapped();
    await x11(display, xPointer, "right-click", String(spot.x), String(spot.y));
    await sleep(700);
    const windowsWithMenu = await mapped();
    // A click on the bare desktop would close such a menu; the page does not see it.
    await x11(display, xPointer, "click", "5", "5");
    await sleep(300);
    for (let step = 0; step <= 120; step += 12) {
      await x11(display, xPointer, "move", String(spot.x + step), String(spot.y));
      await sleep(30);
    }
    await sleep(300);
    // A short-lived window of the desktop's own may have gone meanwhile; a menu
    // would only ever add one.
    assert.ok(windowsWithMenu <= windowsBefore, `mapped windows ${windowsBefore} before the right click, ${windowsWithMenu} after`);
    assert.equal(await selected(), before);
  });
});
