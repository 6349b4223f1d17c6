// Second start → its exit after the hand-over, Zorvane against the minimal
// single-instance peer. Zorvane's first instance runs hidden under its own
// Xvfb on the simulated desktop, the peer's first instance beside it; then
// second starts of each alternate (A B A B …), timed from spawn to exit.
//
//   node bench/ratios/hand_over.mjs [build folder]   (else $ZORVANE_BUILD, else build/ci)

import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";

import { endGroup, settingsFile, startDisplay, startGroup, waitFor, windowGeometry } from "../../tests/e2e/harness.mjs";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const build = path.resolve(root, process.argv[2] ?? process.env.ZORVANE_BUILD ?? "build/ci");
const program = path.join(build, "src/zorvane");
const peer = path.join(build, "bench/peers/single_instance/peer_single_instance");
const samples = 20;

for (const file of [program, peer]) {
  if (!existsSync(file)) {
    console.error(`hand_over: ${file} is missing (build it first)`);
    process.exit(2);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// One second start: milliseconds from spawn to exit; a non-zero exit is an error.
function secondStart(command, env) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const child = spawn(command, [], { env, stdio: "ignore" });
    child.on("error", reject);
    child.on("exit", (code, signal) => {
      const took = performance.now() - started;
      if (code === 0) resolve(took);
      else reject(new Error(`${command}: a second start ended with ${code ?? signal}`));
    });
  });
}

const profile = mkdtempSync(path.join(tmpdir(), "zorvane-ratios-"));
const runtime = path.join(profile, "runtime");
mkdirSync(runtime, { mode: 0o700 });
const display = await startDisplay({ size: "1920x1080" });
const env = {
  ...display.env,
  HOME: profile,
  XDG_RUNTIME_DIR: runtime,
  XDG_CONFIG_HOME: path.join(profile, "config"),
  XDG_DATA_HOME: path.join(profile, "data"),
  XDG_CACHE_HOME: path.join(profile, "cache"),
  ZORVANE_SIM_CONTROL_DIR: path.join(profile, "sim"),
  ZORVANE_TEST_UPDATE_BASE: "https://127.0.0.1:9/zorvane/",
  PEER_INSTANCE_DIR: path.join(runtime, "peer"),
};
const settings = settingsFile(env.XDG_CONFIG_HOME);
mkdirSync(path.dirname(settings), { recursive: true });
writeFileSync(settings, JSON.stringify({ tutorialSeen: true }, null, 2));

let first;
let peerFirst;
try {
  first = startGroup(program, ["--hidden"], { env });
  peerFirst = startGroup(peer, [], { env });
  await waitFor("Zorvane's parked window", async () => (await windowGeometry(display, "Zorvane"))?.x === -32000, 30000, 50);
  await waitFor("the peer's socket", () => existsSync(path.join(env.PEER_INSTANCE_DIR, "instance.sock")), 5000);
  // One of each first, so both start from warm page caches.
  await secondStart(program, env);
  await secondStart(peer, env);
  const ours = [];
  const theirs = [];
  for (let i = 0; i < samples; i++) {
    ours.push(await secondStart(program, env));
    theirs.push(await secondStart(peer, env));
  }
  console.log(
    JSON.stringify({
      figure: "second start → its exit after the hand-over, median of 20",
      unit: "ms",
      zorvane: Number(median(ours).toFixed(2)),
      peer: Number(median(theirs).toFixed(2)),
      goal: 2,
    }),
  );
} catch (error) {
  console.error(`hand_over: ${error.message}\n${first?.output ?? ""}`);
  process.exitCode = 1;
} finally {
  await endGroup(peerFirst);
  await endGroup(first);
  await display.stop();
  rmSync(profile, { recursive: true, force: true });
}
