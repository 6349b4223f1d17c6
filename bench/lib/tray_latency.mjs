// Latency of the tray icon's left click in the real program under Xvfb: a left
// release delivered to the simulated tray (its control channel) until the page
// has sent "report_tessal_ready" for the open it caused (see ready_latency.mjs
// for the figures). The program runs on a session bus of its own with the
// stand-in tray host, so its indicator exists; it is started hidden with the
// tutorial seen and double tap off.
//
//   node bench/lib/tray_latency.mjs <zorvane executable> [opens, at least 20]

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { latencyArguments, measureOpens } from "./ready_latency.mjs";
import { simControl, startDisplay, startProgram, startTrayHost } from "../../tests/e2e/harness.mjs";

const { program, opens } = latencyArguments("tray_latency.mjs");

const runtime = mkdtempSync(path.join(tmpdir(), "zorvane-runtime-"));
const display = await startDisplay({ size: "1920x1080" });
const host = await startTrayHost();
let run;

async function leftRelease() {
  const request = { verb: "tray-icon", kind: "click", button: "left", state: "released" };
  const reply = await simControl(run, request);
  if (!reply.ok) throw new Error(`${JSON.stringify(request)}: ${reply.error}`);
}

try {
  run = await startProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true, doubleTapPrevious: false },
    env: { XDG_RUNTIME_DIR: runtime, ...host.env },
  });
  await measureOpens(run, leftRelease, opens);
} finally {
  if (run) await run.stop();
  await host.stop();
  await display.stop();
  rmSync(runtime, { recursive: true, force: true });
}
