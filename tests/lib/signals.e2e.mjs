// The real program on a session bus with a stand-in tray host, ended by
// SIGTERM, SIGINT and SIGHUP: each ends it as the tray's Quit does (exit 0,
// its tray folder removed, the single-instance guard released, so the next
// start is first again), and a start removes the tray folders of processes
// that are gone while keeping those of live ones.
//
//   ZORVANE_E2E_PROGRAM    the zorvane executable

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { endGroup, startDisplay, startTrayHost, waitFor } from "../e2e/harness.mjs";

const program = process.env.ZORVANE_E2E_PROGRAM;
let display;
let host;
let scratch;

before(async () => {
  display = await startDisplay();
  host = await startTrayHost();
  scratch = mkdtempSync(path.join(tmpdir(), "zorvane-signals-"));
});

after(async () => {
  if (host) await host.stop();
  if (display) await display.stop();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

function start(temp) {
  const env = {
    ...display.env,
    ...host.env,
    TMPDIR: temp,
    HOME: scratch,
    XDG_CONFIG_HOME: path.join(scratch, "config"),
    XDG_DATA_HOME: path.join(scratch, "data"),
    XDG_RUNTIME_DIR: path.join(scratch, "run"),
    ZORVANE_SIM_CONTROL_DIR: path.join(scratch, "sim"),
    ZORVANE_TEST_UPDATE_BASE: "https://127.0.0.1:9/zorvane/",
  };
  const child = spawn(program, ["--hidden"], { detached: true, stdio: ["ignore", "pipe", "pipe"], env });
  child.output = "";
  child.stdout.on("data", (chunk) => (child.output += chunk));
  child.stderr.on("data", (chunk) => (child.output += chunk));
  child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return child;
}

const trayFolders = (temp) => readdirSync(temp).filter((name) => name.startsWith("zorvane-tray-")).sort();

test("each ending signal ends the program as Quit does and leaves no tray folder", async () => {
  const temp = path.join(scratch, "tmp");
  mkdirSync(temp);
  mkdirSync(path.join(scratch, "run"), { mode: 0o700 });
  // A folder of a process that is gone, and one of this (live) process.
  const gone = `zorvane-tray-${2 ** 22 + 17}-aBc123`;
  const live = `zorvane-tray-${process.pid}-dEf456`;
  for (const name of [gone, live]) mkdirSync(path.join(temp, name));
  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
    const run = start(temp);
    try {
      // Only a first instance makes a tray: a start handed to a leftover one would not.
      const own = `zorvane-tray-${run.pid}-`;
      await waitFor(`${signal}: the tray folder`, () => trayFolders(temp).some((name) => name.startsWith(own)), 20000);
      assert.deepEqual(
        trayFolders(temp).filter((name) => !name.startsWith(own)),
        [live],
        "the folder of the ended process is gone, the live one's kept",
      );
      process.kill(run.pid, signal);
      const ended = await Promise.race([run.exited, new Promise((resolve) => setTimeout(() => resolve("running"), 10000))]);
      assert.deepEqual(ended, { code: 0, signal: null }, `${signal}: ${run.output}`);
      assert.deepEqual(trayFolders(temp), [live], signal);
    } finally {
      await endGroup(run);
    }
  }
  assert.equal(existsSync(path.join(temp, gone)), false);
});
