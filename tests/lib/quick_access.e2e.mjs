// Quick access in the real program on the built-in simulated desktop: the
// page's start-up lists, an open that starts an application and collapses the
// Tessal to its trigger, Notepad from the Apps list and an item that names
// nothing, and a workspace launch with one missing program.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable

import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { sleep, startDisplay, startLoadedProgram, waitFor, windowGeometry } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const spotify = "C:\\Users\\Ada\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Spotify.lnk";
// A medium trigger against the right edge of a 1920x1080 screen.
const triggerRight = { x: 1852, y: 512, width: 56, height: 56 };

let display;
let run;

before(async () => {
  display = await startDisplay({ size: "1920x1080" });
  run = await startLoadedProgram(program, display, [], { settings: { tutorialSeen: true, dockEdge: "right" } });
});

after(async () => {
  if (run) await run.stop();
  if (display) await display.stop();
});

async function invoked(command, args) {
  const reply = await run.session.invoke(command, args);
  assert.equal(reply.ok, true, `${command}: ${JSON.stringify(reply)}`);
  return reply.value;
}

test("the start-up lists hold the scenario's applications sorted and five profile folders", async () => {
  const quick = await invoked("get_quick_access");
  const titles = quick.apps.map((app) => app.title);
  assert.deepEqual(titles, [...titles].sort((a, b) => (a.toLowerCase() < b.toLowerCase() ? -1 : 1)));
  for (const title of ["Calculator", "Firefox", "Notepad", "Spotify", "Weather"]) assert.ok(titles.includes(title), title);
  assert.deepEqual(quick.folders.map((folder) => folder.title), ["Desktop", "Downloads", "Documents", "Pictures", "Videos"]);
  const text = await run.session.execute("return document.body.innerText");
  assert.ok(!text.includes("App shortcuts unavailable"), "the page warned that quick access is missing");
});

test("opening an application starts it, lists its window and collapses the Tessal", async () => {
  assert.equal(await invoked("open_quick_path", { path: spotify }), null);
  const windows = await invoked("list_windows");
  assert.ok(windows.windows.some((window) => window.title === "Spotify Free"), JSON.stringify(windows.windows));
  let seen = null;
  await waitFor(
    "the trigger",
    async () => {
      seen = await windowGeometry(display, "Zorvane");
      return seen && Object.keys(triggerRight).every((key) => seen[key] === triggerRight[key]);
    },
    10000,
  ).catch(() => assert.fail(`the Tessal is at ${JSON.stringify(seen)}`));
  await sleep(100);
});

test("Notepad from the Apps list starts its window; an item that names nothing says so", async () => {
  const notepad = (await invoked("get_quick_access")).apps.find((app) => app.title === "Notepad");
  assert.ok(notepad, "Notepad is listed");
  assert.equal(await invoked("open_quick_path", { path: notepad.path }), null);
  const windows = await invoked("list_windows");
  assert.ok(windows.windows.some((window) => window.title === "Untitled - Notepad"), JSON.stringify(windows.windows));
  const gone = await run.session.invoke("open_quick_path", { path: "C:\\Users\\Ada\\Documents\\gone.txt" });
  assert.deepEqual(gone, { ok: false, error: "Windows could not open that app, file, or folder." });
});

test("a workspace of three applications with a missing second answers one message", async () => {
  const messages = await invoked("launch_workspace", {
    apps: [
      { executable: "C:\\Windows\\System32\\notepad.exe", arguments: ["notes.txt"] },
      { executable: "C:\\Tools\\Gone.exe", arguments: ["--fast"] },
      { executable: "C:\\Windows\\System32\\mspaint.exe", arguments: ["sketch.png"] },
    ],
  });
  assert.deepEqual(messages, ["Gone.exe is not installed at its saved path."]);
});
