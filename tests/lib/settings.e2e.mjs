// The settings screen in the real program on a 1280x800 screen: the About tab
// shows the running core's diagnostics and updater status, and a theme card
// click reaches the settings file through the debounced save.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable
//   ZORVANE_E2E_ARTIFACTS  folder for the screenshots (a temporary one if unset)

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { settingsFile, sleep, startDisplay, startLoadedProgram, waitFor, x11 } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const artifacts = process.env.ZORVANE_E2E_ARTIFACTS || mkdtempSync(path.join(tmpdir(), "zorvane-settings-"));
mkdirSync(artifacts, { recursive: true });

let display;
let run;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  // A first run opens the panel shell.
  run = await startLoadedProgram(program, display);
  await waitFor("the panel shell", () => run.session.execute("return !!document.querySelector('.app-shell .sidebar') && !document.querySelector('.loading-gate')"), 20000);
});

after(async () => {
  if (run) await run.stop();
  if (display) await display.stop();
});

const click = (selector, text) =>
  run.session.execute(
    `const match = Array.from(document.querySelectorAll(arguments[0])).find((node) => node.textContent.includes(arguments[1]));
     if (!match) return false;
     match.click();
     return true;`,
    selector,
    text,
  );

async function openTab(label) {
  await waitFor(`the ${label} tab`, async () => {
    if (!(await run.session.execute("return !!document.querySelector('.settings-screen')"))) await click(".sidebar button", "Settings");
    await click(".settings-tabs button", label);
    return run.session.execute("return document.querySelector('.settings-tabs button.active')?.textContent === arguments[0]", label);
  }, 10000);
}

// The first-run panel's place on this screen; a shot counts once the page has painted into it.
const panel = { x: 350, y: 130, width: 1220, height: 820 };

async function screenshot(name) {
  const file = path.join(artifacts, name);
  // Two animation frames, then a moment for the compositor to hand the new frame to the X server.
  await run.session.executeAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
  await sleep(1500);
  await waitFor(`${name} painted`, async () => {
    await x11(display, "import", "-window", "root", file);
    const crop = `${panel.width}x${panel.height}+${panel.x}+${panel.y}`;
    return Number(await x11(display, "convert", file, "-crop", crop, "+repage", "-format", "%[fx:standard_deviation]", "info:")) > 0;
  }, 20000, 250);
}

async function invoked(command) {
  const reply = await run.session.invoke(command);
  assert.equal(reply.ok, true, `${command}: ${JSON.stringify(reply)}`);
  return reply.value;
}

describe("the settings screen of the real program", () => {
  test("the About tab shows the core's diagnostics and updater status", async () => {
    await openTab("About & Updates");
    const cells = await waitFor("the diagnostics grid", async () => {
      const values = await run.session.execute(
        "return Array.from(document.querySelectorAll('.diagnostics-grid span')).map((cell) => [cell.querySelector('small').textContent, cell.querySelector('strong').textContent])",
      );
      return values.length === 6 ? Object.fromEntries(values) : null;
    }, 10000);
    const report = await invoked("diagnostics");
    const status = await invoked("get_updater_status");
    assert.equal(cells["APP VERSION"], report.appVersion);
    assert.equal(cells.HOTKEY, report.hotkeyRegistered ? "Registered" : "Unavailable");
    assert.equal(cells.MONITORS, String(report.monitorCount));
    const card = await run.session.execute(
      "return [document.querySelector('.updater-status').className, document.querySelector('.updater-status p').textContent]",
    );
    assert.deepEqual(card, [status.signingReady ? "updater-status ready" : "updater-status unsigned", status.message || "Reading update configuration…"]);
    await screenshot("settings-about.png");
  });

  test("a click on the Zorvane Void card leaves the settings file holding the theme", async () => {
    await openTab("General & Input");
    await screenshot("settings-general.png");
    await openTab("Appearance");
    assert.equal(await click(".theme-card", "Zorvane Void"), true);
    const file = settingsFile(run.env.XDG_CONFIG_HOME);
    await waitFor("the saved theme", () => {
      try {
        return JSON.parse(readFileSync(file, "utf8")).theme === "void";
      } catch {
        return false;
      }
    }, 10000, 100);
    assert.match(await run.session.execute("return document.getElementById('root').firstElementChild.className"), /theme-void/);
  });

  test("\"Test sound\" plays its cue without a word on the terminal, with or without a sound device", async () => {
    await openTab("Audio & Controller");
    const before = run.output().length;
    assert.equal(await click(".settings-screen button", "Test sound"), true);
    // The audio output is chosen when the first cue plays; its failures would follow at once.
    await sleep(2000);
    const written = run.output().slice(before);
    assert.deepEqual(written.split("\n").filter((line) => /ALSA|AL lib|audio sink/i.test(line)), []);
  });

  test("a click on \"Lock Zorvane logo position\" leaves the settings file holding triggerLocked", async () => {
    await openTab("General & Input");
    const locked = await run.session.execute(
      `const toggle = document.querySelector('.zorvane-toggle[aria-label="Lock Zorvane logo position"]');
       if (!toggle) return null;
       const before = toggle.getAttribute('aria-checked');
       toggle.click();
       return before;`,
    );
    assert.equal(locked, "false");
    const file = settingsFile(run.env.XDG_CONFIG_HOME);
    await waitFor("the saved lock", () => {
      try {
        return JSON.parse(readFileSync(file, "utf8")).triggerLocked === true;
      } catch {
        return false;
      }
    }, 10000, 100);
  });
});
