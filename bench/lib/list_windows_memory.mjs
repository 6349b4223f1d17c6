// Resident size of the real program under Xvfb over 2,000 "list_windows"
// calls from the page: the figure is the growth from after a warm-up of 200
// calls to the end, read from /proc/<pid>/status (VmRSS) every 500 calls.
//
//   node bench/lib/list_windows_memory.mjs <zorvane executable> [calls, default 2000]

import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { startDisplay, startProgram, waitFor } from "../../tests/e2e/harness.mjs";

const [program, countText = "2000"] = process.argv.slice(2);
if (!program) {
  console.error("usage: list_windows_memory.mjs <zorvane executable> [calls]");
  process.exit(2);
}
const calls = Math.max(1, Number(countText) || 2000);

const residentKiB = (pid) => Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/VmRSS:\s+(\d+) kB/)[1]);

const runtime = mkdtempSync(path.join(tmpdir(), "zorvane-runtime-"));
const display = await startDisplay();
let run;
try {
  run = await startProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true },
    env: { XDG_RUNTIME_DIR: runtime },
  });
  await waitFor("the page's load event", () => run.session.execute("return performance.timing.loadEventEnd > 0"), 20000);
  const list = async () => {
    const reply = await run.session.invoke("list_windows");
    if (!reply.ok) throw new Error(`list_windows: ${JSON.stringify(reply.error)}`);
  };
  for (let i = 0; i < 200; ++i) await list();
  const start = residentKiB(run.app.pid);
  const samples = [];
  for (let i = 1; i <= calls; ++i) {
    await list();
    if (i % 500 === 0 || i === calls) samples.push([i, residentKiB(run.app.pid)]);
  }
  const mib = (kib) => (kib / 1024).toFixed(1);
  console.log(`Resident size of the program over ${calls} "list_windows" calls (after 200 to warm up):`);
  console.log(`  start ${mib(start)} MiB`);
  for (const [i, kib] of samples) console.log(`  after ${String(i).padStart(5)}: ${mib(kib)} MiB (${kib - start >= 0 ? "+" : ""}${mib(kib - start)})`);
  const peak = Math.max(...samples.map(([, kib]) => kib));
  console.log(`  growth at most ${mib(peak - start)} MiB`);
} finally {
  if (run) await run.stop();
  await display.stop();
  rmSync(runtime, { recursive: true, force: true });
}
