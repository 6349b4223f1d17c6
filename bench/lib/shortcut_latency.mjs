// Latency of the primary shortcut in the real program under Xvfb: a press and
// release of Ctrl+Alt+Space on the simulated keyboard (its control channel)
// until the page has sent "report_tessal_ready" for the open it caused. The
// program is started hidden with the tutorial seen and double tap off; between
// opens a second tap collapses the Tessal (see ready_latency.mjs for the
// figures).
//
//   node bench/lib/shortcut_latency.mjs <zorvane executable> [opens, at least 20]

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { latencyArguments, measureOpens } from "./ready_latency.mjs";
import { simControl, startDisplay, startProgram } from "../../tests/e2e/harness.mjs";

const { program, opens } = latencyArguments("shortcut_latency.mjs");

const runtime = mkdtempSync(path.join(tmpdir(), "zorvane-runtime-"));
const display = await startDisplay({ size: "1920x1080" });
let run;

async function control(request) {
  const reply = await simControl(run, request);
  if (!reply.ok) throw new Error(`${JSON.stringify(request)}: ${reply.error}`);
}

async function tap() {
  await control({ verb: "press", shortcut: "Ctrl+Alt+Space" });
  await control({ verb: "release", shortcut: "Ctrl+Alt+Space" });
}

try {
  run = await startProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true, doubleTapPrevious: false },
    env: { XDG_RUNTIME_DIR: runtime },
  });
  await measureOpens(run, tap, opens);
} finally {
  if (run) await run.stop();
  await display.stop();
  rmSync(runtime, { recursive: true, force: true });
}
