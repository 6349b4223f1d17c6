// Open latency of the Tessal in the real program under Xvfb, opened by second
// starts. The program is started hidden with the tutorial seen; each open
// spawns the program again (it hands over and exits), and between opens
// "cancel_tessal" collapses the Tessal to its trigger. Per open it records:
//   native  the latency the program measured itself, from the hand-over's
//           show to the page's "report_tessal_ready" ("diagnostics" lastOpenMs);
//   shown   wall time seen here from spawning the second start until the X
//           server reports the window at the launcher's geometry (its
//           configure events, watched by xev, so no polling competes);
//   exit    wall time from spawning the second start until it exited.
// The first open, from the window parked off-screen half a second after the
// start, is printed on its own: it also pays for the web view's first
// composited frame.
//
//   node bench/lib/open_latency.mjs <zorvane executable> [opens, at least 20]

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";

import { endGroup, sleep, startDisplay, startGroup, startProgram, waitFor, windowGeometry } from "../../tests/e2e/harness.mjs";

const [program, countText = "20"] = process.argv.slice(2);
if (!program) {
  console.error("usage: open_latency.mjs <zorvane executable> [opens]");
  process.exit(2);
}
const opens = Math.max(20, Number(countText) || 20);
const orbit = { x: 700, y: 280, width: 520, height: 520 };
const trigger = { width: 56, height: 56 };

const matches = (seen, expected) =>
  seen !== null && seen.mapState === "IsViewable" && Object.keys(expected).every((key) => seen[key] === expected[key]);

async function invoked(session, command) {
  const reply = await session.invoke(command);
  if (!reply.ok) throw new Error(`${command}: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

// The window's configure events as they arrive: its latest geometry and a
// wait for the next time it matches.
function watchWindow(id) {
  const xev = startGroup("xev", ["-id", id, "-event", "structure"], { env: display.env });
  const state = { x: NaN, y: NaN, width: NaN, height: NaN };
  let waiters = [];
  let text = "";
  xev.stdout.on("data", (chunk) => {
    const at = performance.now();
    text += chunk;
    const pattern = /\((-?\d+),(-?\d+)\), width (\d+), height (\d+)/g;
    let match;
    let end = 0;
    while ((match = pattern.exec(text)) !== null) {
      [state.x, state.y, state.width, state.height] = match.slice(1).map(Number);
      end = pattern.lastIndex;
      waiters = waiters.filter(({ expected, resolve }) => {
        if (!Object.keys(expected).every((key) => state[key] === expected[key])) return true;
        resolve(at);
        return false;
      });
    }
    text = text.slice(end);
  });
  return {
    next: (expected) => new Promise((resolve) => waiters.push({ expected, resolve })),
    stop: () => endGroup(xev),
  };
}

const runtime = mkdtempSync(path.join(tmpdir(), "zorvane-runtime-"));
const display = await startDisplay({ size: "1920x1080" });
let run;
let watcher;

async function openOnce() {
  const before = (await invoked(run.session, "diagnostics")).lastOpenMs;
  const shownAt = watcher.next(orbit);
  const started = performance.now();
  const second = spawn(program, [], { env: run.env, stdio: "ignore" });
  const exited = new Promise((resolve) => second.on("exit", (code) => resolve({ code, at: performance.now() })));
  const shown = (await Promise.race([shownAt, sleep(15000).then(() => NaN)])) - started;
  if (Number.isNaN(shown)) throw new Error("the launcher was not shown");
  const { code, at } = await exited;
  if (code !== 0) throw new Error(`the second start exited with ${code}`);
  const native = await waitFor(
    "the open latency",
    async () => {
      const last = (await invoked(run.session, "diagnostics")).lastOpenMs;
      return last !== null && last !== before ? last : null;
    },
    15000,
    20,
  );
  return { native, shown, exit: at - started };
}

async function collapse() {
  await invoked(run.session, "cancel_tessal");
  await waitFor("the trigger", async () => matches(await windowGeometry(display, "Zorvane"), trigger), 15000, 5);
  // Let the page settle into the trigger before the next open.
  await sleep(250);
}

function summary(name, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  const f = (ms) => ms.toFixed(1).padStart(7);
  return `  ${name.padEnd(7)} median ${f(at(0.5))}  p90 ${f(at(0.9))}  min ${f(sorted[0])}  max ${f(sorted.at(-1))}  ms`;
}

try {
  run = await startProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true },
    env: { XDG_RUNTIME_DIR: runtime },
  });
  await waitFor("the parked Tessal", async () => (await windowGeometry(display, "Zorvane"))?.x === -32000, 20000);
  watcher = watchWindow((await windowGeometry(display, "Zorvane")).id);
  await sleep(500);
  const first = await openOnce();
  await collapse();
  const samples = [];
  for (let i = 0; i < opens; i++) {
    samples.push(await openOnce());
    await collapse();
  }
  const f = (ms) => ms.toFixed(1);
  console.log(`Tessal open by a second start, 1920x1080 Xvfb:`);
  console.log(`  first open, parked, 0.5 s after the start: native ${f(first.native)}  shown ${f(first.shown)}  exit ${f(first.exit)} ms`);
  console.log(`${opens} opens from the trigger:`);
  for (const key of ["native", "shown", "exit"]) console.log(summary(key, samples.map((sample) => sample[key])));
} finally {
  if (watcher) await watcher.stop();
  if (run) await run.stop();
  await display.stop();
  rmSync(runtime, { recursive: true, force: true });
}
