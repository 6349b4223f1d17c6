// Latency of the primary shortcut in the real program under Xvfb: a press and
// release of Ctrl+Alt+Space on the simulated keyboard (its control channel)
// until the page has sent "report_tessal_ready" for the open it caused. The
// program is started hidden with the tutorial seen and double tap off; between
// opens a second tap collapses the Tessal. Per open it prints:
//   wall    from sending the press until a new report is seen here (the
//           diagnostics' lastOpenMs changes; polled every 5 ms);
//   native  the program's own figure, from its show to the report.
//
//   node bench/lib/shortcut_latency.mjs <zorvane executable> [opens, at least 20]

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";

import { summary } from "./latency_summary.mjs";
import { simControl, sleep, startDisplay, startProgram, waitFor } from "../../tests/e2e/harness.mjs";

const [program, countText = "20"] = process.argv.slice(2);
if (!program) {
  console.error("usage: shortcut_latency.mjs <zorvane executable> [opens]");
  process.exit(2);
}
const opens = Math.max(20, Number(countText) || 20);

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

async function diagnostics() {
  const reply = await run.session.invoke("diagnostics");
  if (!reply.ok) throw new Error(`diagnostics: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

try {
  run = await startProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true, doubleTapPrevious: false },
    env: { XDG_RUNTIME_DIR: runtime },
  });
  await waitFor("the page's load event", () => run.session.execute("return performance.timing.loadEventEnd > 0"), 20000);
  await sleep(500);
  const wall = [];
  const native = [];
  for (let i = 0; i < opens; ++i) {
    const before = (await diagnostics()).lastOpenMs;
    const started = performance.now();
    await tap();
    const seen = await waitFor(
      "the ready report",
      async () => {
        const now = (await diagnostics()).lastOpenMs;
        return now !== before && now !== null ? now : null;
      },
      10000,
      5,
    );
    wall.push(performance.now() - started);
    native.push(seen);
    await tap();  // collapse
    await sleep(400);
  }
  summary("wall", wall);
  summary("native", native);
} finally {
  if (run) await run.stop();
  await display.stop();
  rmSync(runtime, { recursive: true, force: true });
}
