// Start-up and memory against the minimal WebKitGTK program, both started as a
// user would (no automation), in turns (Zorvane, peer, Zorvane, ...), each
// start on a fresh Xvfb display:
//   cold start → window mapped: from spawning the program until the X server
//     reports its window viewable. Zorvane creates its window hidden and shows
//     it once its page reports ready, so the peer runs --show-when-loaded: its
//     window, too, maps only when its page has loaded;
//   proportional set size of all processes, idle after one open: the summed
//     Pss of the program and its WebKit children, 3 s after one open and its
//     collapse (Zorvane opens itself on a start without --hidden and collapses
//     by its shortcut; the peer by "open" and "park").
//
//   node bench/ratios/webview_start.mjs [build folder]

import { performance } from "node:perf_hooks";

import { buildPaths, figure, pssBreakdown, startPeer, startPlain, treePss } from "../lib/ratio_runs.mjs";
import { simControl, sleep, startDisplay, waitFor, windowGeometry } from "../../tests/e2e/harness.mjs";

const { zorvane: program, peer: peerProgram } = buildPaths();
const ROUNDS = 5;
const IDLE_MS = 3000;

// A round's figures, with the Pss of each of its processes for the record.
function idle(mapped, pid) {
  const processes = treePss(pid);
  return { mapped, pss: processes.reduce((sum, each) => sum + each.pss, 0), processes };
}

const viewable = async (display, title) => (await windowGeometry(display, title))?.mapState === "IsViewable";

async function zorvaneRound() {
  const display = await startDisplay({ size: "1920x1080" });
  const started = performance.now();
  const run = startPlain(program, display, [], { settings: { tutorialSeen: true, doubleTapPrevious: false } });
  try {
    await waitFor("the mapped window", () => viewable(display, "Zorvane"), 20000, 10);
    const mapped = performance.now() - started;
    // A start without --hidden opens the Tessal itself: that is the one open.
    await waitFor("the open Tessal", async () => (await windowGeometry(display, "Zorvane"))?.width === 520, 20000);
    await sleep(1000);
    const tap = async () => {
      for (const verb of ["press", "release"]) {
        const reply = await simControl(run, { verb, shortcut: "Ctrl+Alt+Space" });
        if (!reply.ok) throw new Error(`${verb}: ${reply.error}`);
      }
    };
    await tap();
    await waitFor("the trigger again", async () => (await windowGeometry(display, "Zorvane"))?.width === 56, 20000);
    await sleep(IDLE_MS);
    return idle(mapped, run.app.pid);
  } finally {
    await run.stop();
    await display.stop();
  }
}

async function peerRound() {
  const display = await startDisplay({ size: "1920x1080" });
  const started = performance.now();
  const peer = startPeer(peerProgram, display, ["--show-when-loaded"]);
  try {
    await waitFor("the mapped window", () => viewable(display, "Peer"), 20000, 10);
    const mapped = performance.now() - started;
    await peer.next("loaded");
    await peer.open();
    await sleep(1000);
    await peer.park();
    await sleep(IDLE_MS);
    return idle(mapped, peer.pid);
  } finally {
    await peer.stop();
    await display.stop();
  }
}

const zorvane = [];
const peer = [];
for (let i = 0; i < ROUNDS; ++i) {
  zorvane.push(await zorvaneRound());
  peer.push(await peerRound());
}
for (const [name, rounds] of [["zorvane", zorvane], ["peer", peer]]) {
  for (const round of rounds) console.error(`${name} Pss by process (MB): ${pssBreakdown(round.processes)}`);
}
figure("cold start → window mapped", "ms", zorvane.map((r) => r.mapped), peer.map((r) => r.mapped), { goal: 1.15 });
figure(
  "proportional set size of all processes, idle after one open",
  "MB",
  zorvane.map((r) => r.pss),
  peer.map((r) => r.pss),
  { goal: 1.1 },
);
