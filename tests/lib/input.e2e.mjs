// Keys sent by WebDriver into the real program on a 1920x1080 screen: Enter in the launcher
// switches to the selected window and collapses to the trigger (checked against the X server's
// view of the window), a bare "m" in the tessal view makes its search exactly "m", and the
// on-screen keyboard drawn over the view is captured from the X screen.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable
//   ZORVANE_E2E_ARTIFACTS  folder for the screenshots (a temporary one if unset)

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { expectWindowGeometry, startDisplay, startLoadedProgram, waitFor, x11 } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const artifacts = process.env.ZORVANE_E2E_ARTIFACTS || mkdtempSync(path.join(tmpdir(), "zorvane-input-"));
mkdirSync(artifacts, { recursive: true });

const orbit = { x: 700, y: 280, width: 520, height: 520, mapState: "IsViewable" };
const tessal = { x: 270, y: 110, width: 1380, height: 860, mapState: "IsViewable" };
const triggerRight = { x: 1852, y: 512, width: 56, height: 56, mapState: "IsViewable" };

let display;
let run;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  run = await startLoadedProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true, dockEdge: "right", reducedMotion: true },
  });
});

after(async () => {
  if (run) await run.stop();
  if (display) await display.stop();
});

const expectGeometry = (what, expected) => expectWindowGeometry(display, what, expected, "Zorvane", 10000);

async function invoked(command, args) {
  const reply = await run.session.invoke(command, args);
  assert.equal(reply.ok, true, `${command}: ${JSON.stringify(reply)}`);
  return reply.value;
}

/** One key pressed and released through WebDriver, with the page's focus on its body. */
async function pressKey(value) {
  await run.session.execute("document.activeElement?.blur?.()");
  await run.session.call("POST", "/actions", {
    actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }],
  });
  await run.session.call("DELETE", "/actions");
}

async function openLauncher() {
  const second = spawn(program, [], { env: run.env, stdio: "ignore" });
  assert.equal(await new Promise((resolve) => second.on("exit", resolve)), 0);
  await expectGeometry("the launcher", orbit);
}

const selectedTile = () => run.session.execute("return document.querySelector('.radial-item.selected')?.getAttribute('aria-label') ?? null");

describe("keys in the real program", () => {
  test("Enter in the launcher switches to the selected window and collapses to the trigger", async () => {
    await openLauncher();
    const listed = await invoked("list_windows");
    const titles = listed.windows.filter((window) => !/fortniteclient/i.test(window.executable)).map((window) => window.title);
    assert.ok(titles.length >= 2, `windows ${titles.length}`);
    // Step onto the second window of the list, whose switch visibly changes the order.
    const target = listed.windows.find((window) => window.title === titles[1]);
    await waitFor("the launcher on the open windows", async () => (await selectedTile()) !== null, 10000, 100);
    const seen = [];
    for (let step = 0; step <= titles.length + 2; step += 1) {
      const before = await selectedTile();
      seen.push(before);
      if (before.startsWith(target.title)) break;
      await pressKey("d");
      await waitFor("the selection to move", async () => (await selectedTile()) !== before, 5000, 50);
    }
    assert.ok(seen.at(-1).startsWith(target.title), `${target.title} not reached: ${seen.join(" | ")}`);
    await pressKey("\uE007");
    await expectGeometry("the trigger after the switch", triggerRight);
    const after = await invoked("list_windows");
    assert.equal(after.windows[0].hwnd, target.hwnd);
  });

  test("a bare m in the tessal view makes the search exactly m", async () => {
    await openLauncher();
    await run.session.execute("document.querySelector('.radial-tools [data-label=\"ADVANCED VIEW\"]').click()");
    await expectGeometry("the tessal view", tessal);
    await waitFor("the tessal view", () => run.session.execute("return !!document.querySelector('.tessal-screen')"), 10000);
    await pressKey("m");
    const search = await waitFor(
      "the search",
      () => run.session.execute("const v = document.querySelector('input[aria-label=\"Search open windows\"]').value; return v === '' ? null : v"),
      5000,
      50,
    );
    assert.equal(search, "m");
    assert.equal(await run.session.execute("return document.activeElement?.getAttribute('aria-label')"), "Search open windows");
  });

  test("the on-screen keyboard lies over the view on the X screen", async () => {
    await run.session.execute("document.querySelector('button[aria-label=\"Open on-screen keyboard\"]').click()");
    await waitFor("the keyboard", () => run.session.execute("return document.activeElement?.getAttribute('aria-label') === 'Type 1'"), 5000);
    const rect = (selector) =>
      run.session.execute(
        `const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height }`,
      );
    const box = await rect(".controller-keyboard");
    const done = await rect("button[aria-label='Done with on-screen keyboard']");
    const file = path.join(artifacts, "on-screen-keyboard.png");
    // A point on the DONE key's green face, left of its label, in screen pixels.
    const probe = { x: Math.round(tessal.x + done.x + 12), y: Math.round(tessal.y + done.y + done.height / 2) };
    // The X screen shows the new frame some time after the page has it: take shots until the
    // DONE key's green shows where the page put it.
    await waitFor(
      "the keyboard painted on the X screen",
      async () => {
        await x11(display, "import", "-window", "root", file);
        const pixel = await x11(display, "convert", file, "-format", `%[fx:int(255*p{${probe.x},${probe.y}}.r)] %[fx:int(255*p{${probe.x},${probe.y}}.g)] %[fx:int(255*p{${probe.x},${probe.y}}.b)]`, "info:");
        const [r, g, b] = pixel.trim().split(" ").map(Number);
        return g > 200 && g - b > 60 && g - r > 20;
      },
      20000,
      250,
    );
    assert.ok(box.y + box.height <= tessal.height && box.width <= 760, JSON.stringify(box));
  });
});
