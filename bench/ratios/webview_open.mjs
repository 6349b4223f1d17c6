// The web view's figures against the minimal WebKitGTK program, each program
// on its own Xvfb display, taken in turns (Zorvane, peer, Zorvane, ...):
//   the first open 0.5 s after a --hidden start, show → the page's answer;
//   the open latency, show → "report_tessal_ready", median of 20 opens;
//   the bridge round trip, mean over 1,000 sequential calls, median of 5 runs,
//   taken with both pages at rest (Zorvane with reduced motion, so its wheel
//   stands still like the peer's page), and again with Zorvane's wheel turning:
//   its painting shares the page's main thread with the bridge's replies.
// Zorvane is opened by its shortcut on the simulated keyboard and collapsed by
// "cancel_tessal"; the peer by its "open" and "park" lines. Both figures of an
// open are each program's own, from its show to the page's answer.
// Both programs keep Mesa's shader cache in one folder of this run, filled by
// an unmeasured start and open of each first: a user's autostart finds the
// cache of earlier runs, and without this the peer (started with the real
// home) would find a warm cache while Zorvane's fresh profile found none.
//
//   node bench/ratios/webview_open.mjs [build folder]

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { figure, buildPaths, startPeer } from "../lib/ratio_runs.mjs";
import { measureOpens } from "../lib/latency_summary.mjs";
import { simControl, sleep, startDisplay, startProgram, waitFor, windowGeometry } from "../../tests/e2e/harness.mjs";

const { zorvane: program, peer: peerProgram } = buildPaths();
const OPENS = 20;
const BRIDGE_CALLS = 1000;
const BRIDGE_RUNS = 5;
const SETTLE_MS = 400;

const shaderCache = mkdtempSync(path.join(tmpdir(), "zorvane-shader-cache-"));
const cacheEnv = { MESA_SHADER_CACHE_DIR: shaderCache };
const zDisplay = await startDisplay({ size: "1920x1080" });
const pDisplay = await startDisplay({ size: "1920x1080" });
let run;
let peer;

async function tap() {
  for (const verb of ["press", "release"]) {
    const reply = await simControl(run, { verb, shortcut: "Ctrl+Alt+Space" });
    if (!reply.ok) throw new Error(`${verb}: ${reply.error}`);
  }
}

async function lastOpenMs() {
  const reply = await run.session.invoke("diagnostics");
  if (!reply.ok) throw new Error(`diagnostics: ${JSON.stringify(reply.error)}`);
  return reply.value.lastOpenMs;
}

// Back to the trigger, waited for on the X server, before the next open.
async function collapse() {
  const reply = await run.session.invoke("cancel_tessal");
  if (!reply.ok) throw new Error(`cancel_tessal: ${JSON.stringify(reply.error)}`);
  await waitFor("the trigger", async () => (await windowGeometry(zDisplay, "Zorvane"))?.width === 56, 15000, 5);
  await sleep(SETTLE_MS);
}

const openZorvane = async () => (await measureOpens(tap, { lastOpenMs, collapse, count: 1 })).native[0];

async function openPeer() {
  const ms = await peer.open();
  await peer.park();
  await sleep(SETTLE_MS);
  return ms;
}

// Mean µs per call of `count` sequential bridge calls, timed in the page.
async function zorvaneBridge(count) {
  const mean = await run.session.executeAsync(
    `const [count, done] = arguments;
     const shell = window.__ZORVANE_SHELL__;
     (async () => {
       for (let i = 0; i < 50; i++) await shell.invoke("report_tessal_ready");
       const started = performance.now();
       for (let i = 0; i < count; i++) await shell.invoke("report_tessal_ready");
       return (performance.now() - started) * 1000 / count;
     })().then(done, (e) => done({ error: String(e) }));`,
    [count],
    120000,
  );
  if (typeof mean !== "number") throw new Error(JSON.stringify(mean));
  return mean;
}

async function peerBridge(count) {
  peer.send(`bridge ${count}`);
  return Number(await peer.next("bridge", 120000));
}

async function startZorvane(settings = {}) {
  run = await startProgram(program, zDisplay, ["--hidden"], {
    settings: { tutorialSeen: true, doubleTapPrevious: false, ...settings },
    env: cacheEnv,
  });
  await waitFor("the parked Tessal", async () => (await windowGeometry(zDisplay, "Zorvane"))?.x === -32000, 20000);
  await sleep(500);
}

async function startPeerHidden() {
  peer = startPeer(peerProgram, pDisplay, ["--hidden"], cacheEnv);
  await peer.next("loaded");
  await sleep(500);
}

try {
  await startZorvane();
  console.error(`first open with an empty shader cache: zorvane ${(await openZorvane()).toFixed(1)} ms`);
  await run.stop();
  await startPeerHidden();
  console.error(`first open with an empty shader cache: peer ${(await openPeer()).toFixed(1)} ms`);
  await peer.stop();

  await startZorvane();
  const zFirst = [await openZorvane()];
  await startPeerHidden();
  const pFirst = [await openPeer()];
  figure("first open 0.5 s after a `--hidden` start (show → ready)", "ms", zFirst, pFirst, { goal: 3 });

  const zOpens = [];
  const pOpens = [];
  for (let i = 0; i < OPENS; ++i) {
    zOpens.push(await openZorvane());
    pOpens.push(await openPeer());
  }
  figure('show → page\'s "report_tessal_ready" (open latency), median of 20', "ms", zOpens, pOpens, { goal: 1.3 });

  // A hidden page is throttled by WebKit: both windows are shown for the calls.
  const bridgeRuns = async () => {
    const zBridge = [];
    const pBridge = [];
    for (let i = 0; i < BRIDGE_RUNS; ++i) {
      zBridge.push(await zorvaneBridge(BRIDGE_CALLS));
      pBridge.push(await peerBridge(BRIDGE_CALLS));
    }
    return [zBridge, pBridge];
  };
  const openForBridge = async () => {
    await tap();
    await waitFor("the open", async () => (await lastOpenMs()) !== null, 10000, 5);
    await sleep(SETTLE_MS);
  };
  await openForBridge();
  peer.send("open");
  await peer.next("ready");
  const turning = await bridgeRuns();
  await run.stop();
  run = undefined;
  await startZorvane({ reducedMotion: true });
  await openForBridge();
  figure("bridge round trip, both pages at rest", "µs", ...(await bridgeRuns()), { goal: 1.1 });
  figure("bridge round trip, Zorvane's wheel turning", "µs", ...turning, {});
} finally {
  if (peer) await peer.stop();
  if (run) await run.stop();
  await zDisplay.stop();
  await pDisplay.stop();
  rmSync(shaderCache, { recursive: true, force: true });
}
