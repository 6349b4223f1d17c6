// The controller in the real program under Xvfb, idle and summoned:
//   cpu     the poll thread's share of one core over 10 s while nothing
//           happens (its utime and stime in procfs, by its thread name);
//   wall    from the chord set on the simulated pad (the control channel)
//           until the page's "report_tessal_ready" for that open is seen here
//           (the diagnostics' lastOpenMs changes; polled every 5 ms);
//   native  the program's own figure, from its show to the report.
// Pad 0 is disconnected and pad 1 holds START with D-pad up; between opens the
// pad rests and a second chord after the 350 ms guard collapses the Tessal.
//
//   node bench/lib/controller_latency.mjs <zorvane executable> [opens, at least 20]

import { readFileSync, readdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";

import { measureOpens, summary } from "./latency_summary.mjs";
import { simControl, sleep, startDisplay, startProgram, waitFor } from "../../tests/e2e/harness.mjs";

const [program, countText = "20"] = process.argv.slice(2);
if (!program) {
  console.error("usage: controller_latency.mjs <zorvane executable> [opens]");
  process.exit(2);
}
const opens = Math.max(20, Number(countText) || 20);
const CLOCK_TICKS = 100; // USER_HZ on Linux
const CHORD = 0x0010 | 0x0001;

const runtime = mkdtempSync(path.join(tmpdir(), "zorvane-runtime-"));
const display = await startDisplay({ size: "1920x1080" });
let run;

async function control(request) {
  const reply = await simControl(run, request);
  if (!reply.ok) throw new Error(`${JSON.stringify(request)}: ${reply.error}`);
}

async function chord() {
  await control({ verb: "pad", index: 1, buttons: CHORD });
  await sleep(50);
  await control({ verb: "pad", index: 1, buttons: 0 });
}

async function diagnostics() {
  const reply = await run.session.invoke("diagnostics");
  if (!reply.ok) throw new Error(`diagnostics: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

// utime + stime in clock ticks of the program's thread with that name.
function threadTicks(pid, name) {
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const base = `/proc/${pid}/task/${task}`;
    if (readFileSync(`${base}/comm`, "utf8").trim() !== name) continue;
    const fields = readFileSync(`${base}/stat`, "utf8").split(") ")[1].split(" ");
    return Number(fields[11]) + Number(fields[12]);
  }
  throw new Error(`no thread named ${name}`);
}

try {
  run = await startProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true },
    env: { XDG_RUNTIME_DIR: runtime },
  });
  await waitFor("the page's load event", () => run.session.execute("return performance.timing.loadEventEnd > 0"), 20000);
  await control({ verb: "pad", index: 0, connected: false });
  await control({ verb: "pad", index: 1, buttons: 0 });
  await sleep(1000);

  const before = threadTicks(run.app.pid, "controller-poll");
  const idleStart = performance.now();
  await sleep(10000);
  const ticks = threadTicks(run.app.pid, "controller-poll") - before;
  const seconds = (performance.now() - idleStart) / 1000;
  console.log(`cpu     ${((100 * ticks) / CLOCK_TICKS / seconds).toFixed(2)} % of one core over ${seconds.toFixed(1)} s idle`);

  const { wall, native } = await measureOpens(chord, {
    lastOpenMs: async () => (await diagnostics()).lastOpenMs,
    collapse: async () => {
      await sleep(400);
      await chord();
      await sleep(400);
    },
    count: opens,
  });
  summary("wall", wall);
  summary("native", native);
} finally {
  if (run) await run.stop();
  await display.stop();
  rmSync(runtime, { recursive: true, force: true });
}
