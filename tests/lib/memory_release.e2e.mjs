// The web process gives its freed heap back once the Tessal rests as the
// trigger, through the module the program finds beside its library; without
// that module the program runs just the same.
//
//   ZORVANE_E2E_PROGRAM  the zorvane executable

import assert from "node:assert/strict";
import { copyFileSync, linkSync, mkdtempSync, rmSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import { simControl, startDisplay, startLoadedProgram, waitFor, windowGeometry } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
const settings = { tutorialSeen: true, doubleTapPrevious: false };
const released = /the web process gave back \d+ KiB of freed memory/g;

let display;
before(async () => {
  display = await startDisplay({ size: "1920x1080" });
});
after(async () => {
  if (display) await display.stop();
});

const width = async () => (await windowGeometry(display, "Zorvane"))?.width;

// Opens the Tessal by its shortcut, then collapses it to the trigger.
async function openAndCollapse(run) {
  for (const verb of ["press", "release"]) {
    const reply = await simControl(run, { verb, shortcut: "Ctrl+Alt+Space" });
    assert.equal(reply.ok, true, JSON.stringify(reply));
  }
  await waitFor("the open Tessal", async () => (await width()) === 520, 20000);
  const reply = await run.session.invoke("cancel_tessal");
  assert.equal(reply.ok, true, JSON.stringify(reply));
  await waitFor("the trigger", async () => (await width()) === 56, 20000);
}

test("after a collapse the web process is asked to release memory and answers", async () => {
  const run = await startLoadedProgram(program, display, ["--hidden"], { settings });
  try {
    const count = () => (run.output().match(released) ?? []).length;
    // The hidden start has settled too, and may have released already.
    const before = count();
    await openAndCollapse(run);
    await waitFor("the web process's answer", () => count() > before, 15000, 50);
  } finally {
    await run.stop();
  }
});

test("without the module beside its library the program opens and collapses as ever", async () => {
  // The executable and its library alone in a folder of their own; hard links
  // keep the copy cheap, and /proc/self/exe names the folder they are in.
  const folder = mkdtempSync(path.join(path.dirname(program), "without-modules-"));
  const library = `lib${path.basename(program)}_program.so`;
  for (const file of [path.basename(program), library]) {
    try {
      linkSync(path.join(path.dirname(program), file), path.join(folder, file));
    } catch {
      copyFileSync(path.join(path.dirname(program), file), path.join(folder, file));
    }
  }
  const run = await startLoadedProgram(path.join(folder, path.basename(program)), display, ["--hidden"], { settings });
  try {
    await openAndCollapse(run);
    const diagnostics = await run.session.invoke("diagnostics");
    assert.equal(diagnostics.ok, true, JSON.stringify(diagnostics));
    assert.doesNotMatch(run.output(), released);
  } finally {
    await run.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});
