// Zorvane against the same-look peer: bench/peers/webkit --look, loading the
// front end's own orbit and trigger saved as one static page from web/dist
// (bench/look/make_pages.mjs, run first, so the peer draws today's look), each
// program on its own Xvfb display, taken in turns (Zorvane, peer, ...):
//   the first open 0.5 s after a --hidden start and the open latency from the
//     trigger (median of 10), show → the page's answer, each program's own
//     figure, read once the open has settled (no polling of the page meanwhile),
//     and again with all motion off on both sides (Zorvane's reduced motion,
//     the peer's --still), which leaves the program's own part of the open;
//   the time from the switch (the shortcut, the peer's "open" or "collapse")
//     to the first complete frame of the new mode on the X screen, trigger →
//     orbit and orbit → trigger (bench/peers/webkit/frame_watch.c); for
//     Zorvane alone (the peer has neither mode) also orbit → tessal view and
//     the first run's tutorial → orbit, with the frames shown between the
//     first change and the complete one (neither the old picture nor the new);
//   frames a second with the orbit open, counted by animation frames in the page;
//   processor time of all processes, idle: the orbit open and untouched, the
//     collapsed trigger, and parked after a --hidden start, never shown, with
//     no pad connected and with one;
//   Pss of all processes after one open, idle at the trigger.
// Zorvane runs under automation (for its figures) for the opens, the frames
// and the switches; without it (as a user starts it) for processor time and Pss.
//
//   node bench/ratios/webview_look.mjs [build folder]

import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { buildPaths, figure, startPeer, startPlain, treeCpuSeconds, treePss } from "../lib/ratio_runs.mjs";
import { simControl, sleep, startDisplay, startProgram, waitFor, windowGeometry } from "../../tests/e2e/harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const { zorvane: program, peer: peerProgram, frameWatch } = buildPaths();
const OPENS = 10;
const SWITCHES = 5;
// Switches of Zorvane alone, each watched for seconds.
const LOOK_SWITCHES = 3;
const SETTLE_MS = 1000;
const CPU_MS = 5000;
const FPS_MS = 3000;
const WATCH_MS = 3000;
// The tessal view's first frame at its size takes seconds on software GL.
const LONG_WATCH_MS = 12000;
// A picture differs from the one before the switch once a cell's channel is
// this far from it.
const CHANGED = 24;
// A frame is the new mode's once its mean distance from the settled picture is
// below this (0-255 a channel): the mode's own animations stay well under it.
const COMPLETE = 8;

const pages = mkdtempSync(path.join(tmpdir(), "zorvane-look-"));
const made = spawnSync(process.execPath, [path.join(here, "..", "look", "make_pages.mjs"), pages], { stdio: ["ignore", "ignore", "inherit"] });
if (made.status !== 0) throw new Error("the look's pages could not be made");
const look = path.join(pages, "look.html");
const shaderCache = mkdtempSync(path.join(tmpdir(), "zorvane-shader-cache-"));
const cacheEnv = { MESA_SHADER_CACHE_DIR: shaderCache };
const settings = { tutorialSeen: true, doubleTapPrevious: false };
const zDisplay = await startDisplay({ size: "1920x1080" });
const pDisplay = await startDisplay({ size: "1920x1080" });

const tapOn = (run) => async () => {
  for (const verb of ["press", "release"]) {
    const reply = await simControl(run, { verb, shortcut: "Ctrl+Alt+Space" });
    if (!reply.ok) throw new Error(`${verb}: ${reply.error}`);
  }
};

async function diagnostics(run) {
  const reply = await run.session.invoke("diagnostics");
  if (!reply.ok) throw new Error(`diagnostics: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

const width = async (display, title) => (await windowGeometry(display, title))?.width;

// The program under automation, from a --hidden start.
async function startZorvane(extra = {}) {
  const run = await startProgram(program, zDisplay, ["--hidden"], { settings: { ...settings, ...extra }, env: cacheEnv });
  await waitFor("the parked Tessal", async () => (await windowGeometry(zDisplay, "Zorvane"))?.x === -32000, 20000);
  await sleep(500);
  const tap = tapOn(run);
  return {
    run,
    // Show → "report_tessal_ready", read once the open has settled.
    async open() {
      const before = (await diagnostics(run)).lastOpenMs;
      await tap();
      await sleep(SETTLE_MS);
      return await waitFor("the open's figure", async () => {
        const now = (await diagnostics(run)).lastOpenMs;
        return now !== before && now !== null ? now : null;
      }, 20000, 100);
    },
    async collapse() {
      const reply = await run.session.invoke("cancel_tessal");
      if (!reply.ok) throw new Error(`cancel_tessal: ${JSON.stringify(reply.error)}`);
      await waitFor("the trigger", async () => (await width(zDisplay, "Zorvane")) === 56, 15000, 20);
      await sleep(SETTLE_MS);
    },
    tap,
    async fps() {
      const rate = await run.session.executeAsync(
        `const [ms, done] = arguments;
         let frames = 0;
         const started = performance.now();
         const step = (now) => { if (now - started < ms) { frames++; requestAnimationFrame(step); } else done(frames * 1000 / (now - started)); };
         requestAnimationFrame(step);`,
        [FPS_MS],
        FPS_MS + 20000,
      );
      if (typeof rate !== "number") throw new Error(JSON.stringify(rate));
      return rate;
    },
    stop: () => run.stop(),
  };
}

async function startLookPeer(args = ["--hidden"], env = cacheEnv) {
  const peer = startPeer(peerProgram, pDisplay, [...args, "--look", look], env);
  await peer.next("loaded");
  await sleep(500);
  return {
    peer,
    open: async () => {
      const ms = await peer.open();
      await sleep(SETTLE_MS);
      return ms;
    },
    async collapse() {
      peer.send("collapse");
      await peer.next("collapsed");
      await sleep(SETTLE_MS);
    },
    async fps() {
      peer.send(`fps ${FPS_MS}`);
      return Number(await peer.next("fps", FPS_MS + 20000));
    },
    stop: () => peer.stop(),
  };
}

// From `doSwitch` on `display`: the ms to the first picture of `rect` from
// which on every picture is the settled one's (null when nothing changed in
// view within the watch), and how many pictures before it showed something
// that was neither the picture before the switch nor the new mode.
async function switchFrames(display, rect, doSwitch, watchMs = WATCH_MS) {
  const watcher = spawn(frameWatch, [rect.x, rect.y, rect.width, rect.height].map(String), {
    stdio: ["pipe", "pipe", "inherit"],
    env: display.env,
  });
  let text = "";
  watcher.stdout.on("data", (chunk) => (text += chunk));
  const done = new Promise((resolve) => watcher.on("exit", resolve));
  watcher.stdin.write(`go ${watchMs}\n`);
  await doSwitch();
  await waitFor("the watcher's pictures", () => text.includes("done\n"), watchMs + 20000, 20);
  watcher.stdin.end();
  await done;
  const frames = text.split("\n").filter((line) => line.startsWith("frame ")).map((line) => line.split(" ").slice(1).map(Number));
  let first = frames.length - 1;
  while (first > 0 && frames[first - 1][1] < COMPLETE) first -= 1;
  // A first picture already the settled one: nothing changed in view within the watch.
  if (first === 0) {
    console.error(`a switch showed no change within ${watchMs} ms; not counted`);
    return { ms: null, between: 0 };
  }
  const between = frames.slice(0, first).filter(([, , fromFirst]) => fromFirst >= CHANGED).length;
  return { ms: frames[first][0], between };
}

const switchToFrame = async (...args) => (await switchFrames(...args)).ms;

const counted = (values) => values.filter((value) => value !== null);

const rectOf = async (display, title) => {
  const { x, y, width: w, height: h } = await windowGeometry(display, title);
  return { x, y, width: w, height: h };
};

// Processor time of the process tree of `pid` over CPU_MS, in cores.
async function cores(pid) {
  const before = treeCpuSeconds(pid);
  await sleep(CPU_MS);
  return (treeCpuSeconds(pid) - before) / (CPU_MS / 1000);
}

let z;
let p;
try {
  // Unmeasured: fills the shader cache of each.
  z = await startZorvane();
  await z.open();
  await z.stop();
  p = await startLookPeer();
  await p.open();
  await p.stop();

  z = await startZorvane();
  const zFirst = [await z.open()];
  p = await startLookPeer();
  const pFirst = [await p.open()];
  figure("same look: first open 0.5 s after a `--hidden` start (show → ready)", "ms", zFirst, pFirst, { goal: 1.5 });

  await z.collapse();
  await p.collapse();
  const zOpens = [];
  const pOpens = [];
  for (let i = 0; i < OPENS; ++i) {
    zOpens.push(await z.open());
    await z.collapse();
    pOpens.push(await p.open());
    await p.collapse();
  }
  figure("same look: open latency from the trigger (show → ready), median of 10", "ms", zOpens, pOpens, { goal: 1.3 });

  // The rectangles of each mode, from the last open and collapse.
  const zTrigger = await rectOf(zDisplay, "Zorvane");
  const pTrigger = await rectOf(pDisplay, "Peer");
  await z.open();
  await p.open();
  const zOrbit = await rectOf(zDisplay, "Zorvane");
  const pOrbit = await rectOf(pDisplay, "Peer");
  figure("same look: frames a second, the orbit open", "fps", [await z.fps()], [await p.fps()], { least: 50 });
  await z.collapse();
  await p.collapse();

  const switches = { zOpen: [], pOpen: [], zCollapse: [], pCollapse: [] };
  for (let i = 0; i < SWITCHES; ++i) {
    switches.zOpen.push(await switchToFrame(zDisplay, zOrbit, z.tap));
    switches.pOpen.push(await switchToFrame(pDisplay, pOrbit, () => p.peer.send("open")));
    await sleep(SETTLE_MS);
    switches.zCollapse.push(await switchToFrame(zDisplay, zTrigger, z.tap));
    switches.pCollapse.push(await switchToFrame(pDisplay, pTrigger, () => p.peer.send("collapse")));
    await sleep(SETTLE_MS);
  }
  figure("same look: trigger → orbit, switch → first complete frame", "ms", counted(switches.zOpen), counted(switches.pOpen), { goal: 1.3 });
  figure("same look: orbit → trigger, switch → first complete frame", "ms", counted(switches.zCollapse), counted(switches.pCollapse), {
    goal: 1.3,
  });

  // Orbit → tessal view, from the orbit's button; the first, unmeasured, gives the view's place.
  const toTessal = () => z.run.session.execute(`document.querySelector('[aria-label="Open advanced window manager"]').click(); return null;`);
  await z.open();
  await toTessal();
  await waitFor("the tessal view", async () => (await width(zDisplay, "Zorvane")) > 520, 15000, 20);
  const zTessal = await rectOf(zDisplay, "Zorvane");
  await sleep(LONG_WATCH_MS);
  await z.collapse();
  const tessalSwitches = [];
  for (let i = 0; i < LOOK_SWITCHES; ++i) {
    await z.open();
    tessalSwitches.push(await switchFrames(zDisplay, zTessal, toTessal, LONG_WATCH_MS));
    await z.collapse();
  }
  await z.stop();
  z = undefined;
  await p.stop();
  p = undefined;

  // The first run's tutorial → orbit, from its last step's button: a new first run each time.
  const tutorialSwitches = [];
  for (let i = 0; i < LOOK_SWITCHES; ++i) {
    const run = await startProgram(program, zDisplay, [], { settings: { doubleTapPrevious: false }, env: cacheEnv });
    try {
      const step = () => run.session.execute("return document.querySelector('.step-counter')?.textContent ?? null");
      const next = () => run.session.execute("document.querySelector('.tutorial-actions .button.primary').click(); return null;");
      for (const shown of ["01 / 04", "02 / 04", "03 / 04"]) {
        await waitFor(`the tutorial's step ${shown}`, async () => (await step()) === shown, 30000, 100);
        await next();
      }
      await waitFor("the tutorial's last step", async () => (await step()) === "04 / 04", 30000, 100);
      await sleep(SETTLE_MS);
      tutorialSwitches.push(await switchFrames(zDisplay, zOrbit, next, LONG_WATCH_MS));
    } finally {
      await run.stop();
    }
  }
  const report = (name, switches) => {
    figure(`${name}, switch → first complete frame`, "ms", counted(switches.map((each) => each.ms)), [], {});
    figure(`${name}, frames between the old picture and the new mode`, "frames", switches.map((each) => each.between), [], {});
  };
  report("orbit → tessal view", tessalSwitches);
  report("tutorial → orbit", tutorialSwitches);

  z = await startZorvane({ reducedMotion: true });
  await z.open();
  await z.collapse();
  p = await startLookPeer(["--hidden", "--still"]);
  await p.open();
  await p.collapse();
  const still = { z: [], p: [] };
  for (let i = 0; i < OPENS; ++i) {
    still.z.push(await z.open());
    await z.collapse();
    still.p.push(await p.open());
    await p.collapse();
  }
  figure("same look, all motion off: open latency from the trigger, median of 10", "ms", still.z, still.p, { goal: 1.3 });
  await z.stop();
  z = undefined;
  await p.stop();
  p = undefined;

  // Processor time and memory of both as a user starts them.
  const idle = { zOrbit: [], pOrbit: [], zTrigger: [], pTrigger: [], zParked: [], zParkedPad: [], pParked: [], zPss: [], pPss: [] };
  const zPlain = startPlain(program, zDisplay, ["--hidden"], { settings });
  try {
    await waitFor("the parked Tessal", async () => (await windowGeometry(zDisplay, "Zorvane"))?.x === -32000, 20000);
    await sleep(3000);
    // The simulated desktop starts with one pad connected; most desktops have none.
    idle.zParkedPad.push(await cores(zPlain.app.pid));
    const unplugged = await simControl(zPlain, { verb: "pad", index: 0, connected: false });
    if (!unplugged.ok) throw new Error(`pad: ${unplugged.error}`);
    await sleep(1000);
    idle.zParked.push(await cores(zPlain.app.pid));
    const tap = tapOn(zPlain);
    await tap();
    await waitFor("the orbit", async () => (await width(zDisplay, "Zorvane")) === 520, 20000, 20);
    await sleep(SETTLE_MS);
    idle.zOrbit.push(await cores(zPlain.app.pid));
    await tap();
    await waitFor("the trigger", async () => (await width(zDisplay, "Zorvane")) === 56, 20000, 20);
    await sleep(3000);
    idle.zTrigger.push(await cores(zPlain.app.pid));
    idle.zPss.push(treePss(zPlain.app.pid).reduce((sum, each) => sum + each.pss, 0));
  } finally {
    await zPlain.stop();
  }
  p = await startLookPeer(["--hidden"], {});
  await sleep(2500);
  idle.pParked.push(await cores(p.peer.pid));
  await p.open();
  idle.pOrbit.push(await cores(p.peer.pid));
  await p.collapse();
  await sleep(2000);
  idle.pTrigger.push(await cores(p.peer.pid));
  idle.pPss.push(treePss(p.peer.pid).reduce((sum, each) => sum + each.pss, 0));
  await p.stop();
  p = undefined;
  figure("same look: processor time, the orbit open and untouched", "cores", idle.zOrbit, idle.pOrbit, { goal: 1.05, limit: 0.4 });
  figure("same look: processor time, the collapsed trigger", "cores", idle.zTrigger, idle.pTrigger, { goal: 1.05, limit: 0.08 });
  figure("same look: processor time, parked after `--hidden`, never shown, no pad", "cores", idle.zParked, idle.pParked, { limit: 0.01 });
  figure("same look: the same, one pad connected", "cores", idle.zParkedPad, idle.pParked, {});
  figure("same look: Pss of all processes, idle at the trigger after one open", "MB", idle.zPss, idle.pPss, { goal: 1.1 });
} finally {
  if (p) await p.stop();
  if (z) await z.stop();
  await zDisplay.stop();
  await pDisplay.stop();
  rmSync(shaderCache, { recursive: true, force: true });
  rmSync(pages, { recursive: true, force: true });
}
