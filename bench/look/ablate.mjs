// What holds the look's frame rate and processor time: the same-look peer
// (bench/peers/webkit --look) with the orbit open and with the collapsed
// trigger, as it is, with every motion stopped, with each endless animation
// stopped alone, without WebKit's compositing, and the trigger's ring in other
// forms (a rounded overflow clip, ticking in steps); per case the frames a
// second the page is given and the processor time of all its processes, in
// cores. Take it on quiet cores.
//
//   node bench/look/ablate.mjs [build folder] [words a case's name holds]

import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { buildPaths, startPeer, treeCpuSeconds } from "../lib/ratio_runs.mjs";
import { sleep, startDisplay } from "../../tests/e2e/harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const { peer: peerProgram } = buildPaths();
const only = process.argv[3];
const CPU_MS = 5000;
const FPS_MS = 3000;

const off = (selector) => `${selector} { animation: none !important }`;
const cases = [
  ["orbit", "as it is", []],
  ["orbit", "every motion stopped", ["--still"]],
  ["orbit", "no halos (radial-halo)", ["--style", off(".radial-halo")]],
  ["orbit", "no core rings (radial-orbit)", ["--style", off(".radial-core-rings")]],
  ["orbit", "no tile glow (zorvane-focus-glow)", ["--style", off(".radial-item::after")]],
  ["orbit", "no turn (radial-turn)", ["--style", off(".radial-item-layer, .radial-item")]],
  ["orbit", "the layer turns, the tiles do not turn back", ["--style", off(".radial-item")]],
  ["orbit", "the tiles turn back, the layer does not turn", ["--style", off(".radial-item-layer")]],
  ["orbit", "the tiles turn back without their offsets (translate: none)", ["--style", ".radial-item { translate: -50% -50% !important }"]],
  ["orbit", "the tiles turn back without will-change", ["--style", ".radial-item { will-change: auto !important }"]],
  ["orbit", "the tiles turn back in a layer that is no size container", ["--style", ".radial-item-layer { container-type: normal !important }"]],
  ["orbit", "the tiles turn back with no transitions", ["--style", ".radial-item { transition: none !important }"]],
  [
    "orbit",
    "the turn by `transform`, not `rotate`",
    [
      "--style",
      "@keyframes turn-by-transform { to { transform: rotate(360deg) } } " +
        ".radial-item-layer { animation-name: turn-by-transform !important } " +
        ".radial-item { animation-name: turn-by-transform !important; transform: none !important }",
    ],
  ],
  ["orbit", "no compositing (WEBKIT_DISABLE_COMPOSITING_MODE=1)", [], { WEBKIT_DISABLE_COMPOSITING_MODE: "1" }],
  ["trigger", "as it is", []],
  ["trigger", "no ring (radial-orbit)", ["--style", off(".trigger-drag-ring")]],
  ["trigger", "no compositing (WEBKIT_DISABLE_COMPOSITING_MODE=1)", [], { WEBKIT_DISABLE_COMPOSITING_MODE: "1" }],
  [
    "trigger",
    "the ring clipped by a rounded overflow, not a clip path",
    ["--style", ".zorvane-trigger { clip-path: none !important; overflow: hidden; border-radius: 50% }"],
  ],
  [
    "trigger",
    "only a bare dot turns (the cost of a frame as such)",
    [
      "--style",
      ".zorvane-trigger > :not(.trigger-drag-ring), .trigger-drag-ring i, .trigger-drag-ring b { display: none !important } " +
        ".trigger-drag-ring, .trigger-drag-ring::before { border: 0 !important; box-shadow: none !important }",
    ],
  ],
  ...[360, 180, 90].map((steps) => [
    "trigger",
    `the ring turns in ${steps} steps (steps(${steps}))`,
    ["--style", `.trigger-drag-ring { animation-timing-function: steps(${steps}) !important }`],
  ]),
  ["trigger", "the ring turns by `rotate`, not `transform`", ["--style", ".trigger-drag-ring { animation-name: radial-turn !important }"]],
];

const pages = mkdtempSync(path.join(tmpdir(), "zorvane-look-"));
const made = spawnSync(process.execPath, [path.join(here, "make_pages.mjs"), pages], { stdio: ["ignore", "ignore", "inherit"] });
if (made.status !== 0) throw new Error("the look's pages could not be made");
const display = await startDisplay({ size: "1920x1080" });
try {
  for (const [scene, name, args, env = {}] of cases) {
    if (only && !`${scene} ${name}`.includes(only)) continue;
    const peer = startPeer(peerProgram, display, [...args, "--look", path.join(pages, "look.html")], env);
    try {
      await peer.next("loaded");
      await peer.open();
      if (scene === "trigger") {
        peer.send("collapse");
        await peer.next("collapsed");
      }
      await sleep(1000);
      const before = treeCpuSeconds(peer.pid);
      await sleep(CPU_MS);
      const cores = (treeCpuSeconds(peer.pid) - before) / (CPU_MS / 1000);
      peer.send(`fps ${FPS_MS}`);
      const fps = Number(await peer.next("fps", FPS_MS + 20000));
      console.log(`${scene.padEnd(8)} ${name.padEnd(52)} ${fps.toFixed(1).padStart(5)} fps ${cores.toFixed(2).padStart(5)} cores`);
    } finally {
      await peer.stop();
    }
  }
} finally {
  await display.stop();
  rmSync(pages, { recursive: true, force: true });
}
