// The first run in the real program on a 1920x1080 screen: the tutorial in the WebKitGTK panel,
// clicked through with real pointer input, then the launcher it opens and the Favorites screen.
// Geometry is the X server's own view of the window.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable
//   ZORVANE_E2E_ARTIFACTS  folder for the screenshots (a temporary one if unset)
//   ZORVANE_E2E_X_POINTER  the X input helper

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { expectWindowGeometry, settingsFile, sleep, startDisplay, startLoadedProgram, waitFor, x11 } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const xPointer = process.env.ZORVANE_E2E_X_POINTER;
const artifacts = process.env.ZORVANE_E2E_ARTIFACTS || mkdtempSync(path.join(tmpdir(), "zorvane-tutorial-"));
mkdirSync(artifacts, { recursive: true });

const panel = { x: 350, y: 130, width: 1220, height: 820, mapState: "IsViewable" };
const orbit = { x: 700, y: 280, width: 520, height: 520, mapState: "IsViewable" };
const tessal = { x: 270, y: 110, width: 1380, height: 860, mapState: "IsViewable" };

let display;
let run;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  run = await startLoadedProgram(program, display);
});

after(async () => {
  if (run) await run.stop();
  if (display) await display.stop();
});

const expectGeometry = (what, expected) => expectWindowGeometry(display, what, expected);

const measure = async (file, { x, y, width, height }, what) =>
  Number(await x11(display, "convert", file, "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-format", what, "info:"));

// A software-rendered window takes a while for its first full frames at a new size: shoot until
// the window's far corner is the page's dark background and its sidebar shows detail.
async function screenshot(name, shown) {
  const file = path.join(artifacts, name);
  const corner = { x: shown.x + shown.width - 120, y: shown.y + shown.height - 120, width: 100, height: 100 };
  const sidebar = { x: shown.x, y: shown.y + 42, width: 84, height: 300 };
  await waitFor(
    `${name} to be painted`,
    async () => {
      await x11(display, "import", "-window", "root", file);
      return (await measure(file, corner, "%[fx:mean]")) < 0.3 && (await measure(file, sidebar, "%[fx:standard_deviation]")) > 0.02;
    },
    60000,
    250,
  );
}

/** Clicks the element's centre through the X server, as a person would. */
async function clickOn(selector, origin) {
  const box = await run.session.execute(
    `const node = document.querySelector(${JSON.stringify(selector)});
     if (!node) return null;
     const r = node.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
  );
  assert.ok(box, `${selector} is on the page`);
  await x11(display, xPointer, "click", String(Math.round(origin.x + box.x)), String(Math.round(origin.y + box.y)));
}

const pageText = (selector) =>
  run.session.execute(`return document.querySelector(${JSON.stringify(selector)})?.textContent ?? null`);

/** Key combinations pressed one after the other through WebDriver, to the focused element. */
async function press(...combinations) {
  const actions = combinations.flatMap((combination) => {
    const keys = [combination].flat();
    return [...keys.map((value) => ({ type: "keyDown", value })), ...keys.reverse().map((value) => ({ type: "keyUp", value }))];
  });
  await run.session.call("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  await run.session.call("DELETE", "/actions");
}
const TAB = "\uE004";
const SHIFT_TAB = ["\uE008", TAB];
const ENTER = "\uE007";

test("Tab, Shift+Tab and Enter stay inside the first-run tutorial", async () => {
  await waitFor("the tutorial", async () => (await pageText(".step-counter")) === "01 / 04", 20000, 100);
  const focused = () =>
    run.session.execute(
      `const active = document.activeElement;
       if (!active || active === document.body) return "nothing";
       return (active.closest(".tutorial-modal") ? "" : "behind: ") + (active.getAttribute("aria-label") ?? active.textContent.trim());`,
    );
  const walk = async (combination, count) => {
    const seen = [];
    for (let step = 0; step < count; step += 1) {
      await press(combination);
      seen.push(await focused());
    }
    return seen;
  };
  assert.deepEqual(await walk(TAB, 10), Array(10).fill("Continue"));
  await press(ENTER);
  await waitFor("step 2", async () => (await pageText(".step-counter")) === "02 / 04", 5000, 50);
  // Step 2 has Back and Continue: Shift+Tab goes round them, and Enter on Back returns to step 1.
  assert.deepEqual(await walk(SHIFT_TAB, 4), ["Back", "Continue", "Back", "Continue"]);
  await press(TAB, ENTER);
  await waitFor("step 1 again", async () => (await pageText(".step-counter")) === "01 / 04", 5000, 50);
  assert.equal(await run.session.execute("return document.querySelector('.tutorial-modal') !== null"), true);
});

test("the first run's tutorial is clicked through into the launcher and stays seen", async () => {
  await expectGeometry("the panel", panel);
  await waitFor("the tutorial", async () => (await pageText(".step-counter")) === "01 / 04", 20000, 100);
  await waitFor("the page at the panel's size", () => run.session.execute(`return innerWidth === ${panel.width} && innerHeight === ${panel.height}`), 10000, 50);
  // Let the backdrop's fade finish before the picture.
  await sleep(500);
  await screenshot("tutorial.png", panel);

  for (const expected of ["02 / 04", "03 / 04", "04 / 04"]) {
    await clickOn(".tutorial-actions .button.primary", panel);
    await waitFor(`step ${expected}`, async () => (await pageText(".step-counter")) === expected, 5000, 50);
  }
  assert.equal((await pageText(".tutorial-actions .button.primary")).trim(), "Open the Orbit");
  await clickOn(".tutorial-actions .button.primary", panel);
  await expectGeometry("the launcher", orbit);

  const file = settingsFile(run.env.XDG_CONFIG_HOME);
  const saved = () => {
    try {
      return JSON.parse(readFileSync(file, "utf8")).tutorialSeen;
    } catch (error) {
      return String(error);
    }
  };
  // The page saves the whole record a moment after the change; under load that takes a while.
  const started = Date.now();
  await waitFor("tutorialSeen in the settings file", () => saved() === true, 30000, 50);
  console.log(`tutorialSeen reached the settings file after ${Date.now() - started} ms`);
});

test("the Favorites screen draws in the panel shell", async () => {
  await waitFor("the page at the launcher's size", () => run.session.execute(`return innerWidth === ${orbit.width} && !!document.querySelector('[aria-label="Open advanced window manager"]')`), 10000, 50);
  await sleep(500);
  await clickOn('[aria-label="Open advanced window manager"]', orbit);
  await waitFor("the panel shell", () => run.session.execute("return !!document.querySelector('.app-shell')"), 10000, 50);
  await expectGeometry("the tessal view", tessal);
  await waitFor("the page at the window's size", () => run.session.execute(`return innerWidth === ${tessal.width}`), 5000, 50);
  await clickOn('.sidebar nav button[aria-label="Favorites"]', tessal);
  // Favorites is a panel screen: the window takes the panel's place and size.
  await expectGeometry("the panel", panel);
  await waitFor("the Favorites screen", () => run.session.execute("return !!document.querySelector('.collection-screen')"), 5000, 50);
  await screenshot("favorites.png", panel);
  assert.equal(await run.session.execute("return document.querySelector('.tutorial-modal')"), null);
});
