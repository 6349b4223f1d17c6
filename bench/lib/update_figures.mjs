// The updater in the real program (a test build) against loopback servers:
//   stalled  how long a server that sends one byte every half second holds a
//            check and a download, with the bounds the program ships (a feed
//            request ends 60 s after its start; a download needs 64 KiB in
//            every 30 s), and whether an install sent meanwhile waits for them;
//   flood    a fast 512 MiB download: the "update-progress" events per second
//            (the test build's record of every event sent) and the slowest
//            "get_settings" answer while it runs.
//
//   node bench/lib/update_figures.mjs <zorvane test build> [stalled|flood|both]

import { mkdtempSync, readFileSync, rmSync, writeFileSync, openSync, writeSync, closeSync } from "node:fs";
import { randomBytes } from "node:crypto";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";

import { startDisplay, startLoadedProgram } from "../../tests/e2e/harness.mjs";
import { feedFor, feedPath, makeAuthority, makeKey, startServer, testFeedPath } from "../../tests/e2e/update_servers.mjs";

const [program, which = "both"] = process.argv.slice(2);
if (!program) {
  console.error("usage: update_figures.mjs <zorvane test build> [stalled|flood|both]");
  process.exit(2);
}

const work = mkdtempSync(path.join(tmpdir(), "zorvane-update-figures-"));
const display = await startDisplay({ size: "1280x800" });
const servers = [];
const ca = makeAuthority(work);
const key = makeKey(work, "release");
const other = makeKey(work, "other");

async function start(feedServer, extra = {}) {
  const run = await startLoadedProgram(program, display, ["--hidden"], {
    settings: { tutorialSeen: true },
    env: {
      TMPDIR: work,
      ZORVANE_TEST_UPDATE_BASE: feedServer.base,
      ZORVANE_TEST_UPDATE_PUBKEY: key.publicBase64,
      ZORVANE_TEST_UPDATE_AUTHORITY: ca,
      ...extra,
    },
  });
  // Page scripts here wait for minutes, longer than WebDriver's default.
  await run.session.call("POST", "/timeouts", { script: 300000 });
  return run;
}

// Runs `command` in the page and answers {ms, outcome}, the wait seen there.
async function timed(run, command, args, limitMs) {
  return run.session.executeAsync(
    `const done = arguments[arguments.length - 1];
     const started = performance.now();
     const end = (outcome) => done({ ms: performance.now() - started, outcome: String(outcome) });
     window.__ZORVANE_SHELL__.invoke(arguments[0], arguments[1]).then((value) => end(JSON.stringify(value)), end);`,
    [command, args],
    limitMs,
  );
}

async function stalled() {
  const packageFile = path.join(work, "small.exe");
  writeFileSync(packageFile, Buffer.concat([Buffer.from("MZ"), randomBytes(1024 * 1024)]));
  const trickle = { chunk_size: 1, pause_ms: 500 };
  const packages = await startServer(work, "trickle", { "/package.exe": { body_file: packageFile, ...trickle } }, { lifetime: 300 });
  const feeds = await startServer(
    work,
    "trickle-feed",
    {
      [feedPath]: { body: JSON.stringify(feedFor(packages.base, key.sign(packageFile))), ...trickle },
      [testFeedPath]: { body: JSON.stringify(feedFor(packages.base, key.sign(packageFile))) },
    },
    { lifetime: 300 },
  );
  servers.push(packages, feeds);
  const run = await start(feeds);
  try {
    // Two stalled checks and, once they hold their workers, an install with nothing pending.
    const checks = [timed(run, "check_for_update", {}, 120000), timed(run, "check_for_update", {}, 120000)];
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const install = await timed(run, "install_update", {}, 120000);
    for (const [i, check] of (await Promise.all(checks)).entries()) {
      console.log(`stalled feed: check ${i + 1} held ${(check.ms / 1000).toFixed(1)} s: ${check.outcome}`);
    }
    console.log(`install sent meanwhile answered in ${install.ms.toFixed(1)} ms: ${install.outcome}`);
    const offered = await timed(run, "check_for_update", { channel: "test" }, 20000);
    if (!offered.outcome.includes("0.4.3")) throw new Error(`no update offered: ${offered.outcome}`);
    const download = await timed(run, "install_update", {}, 120000);
    console.log(`stalled download held ${(download.ms / 1000).toFixed(1)} s: ${download.outcome}`);
  } finally {
    await run.stop();
  }
}

async function flood() {
  // The largest package the updater takes, written in pieces, signed by another
  // key so that the program runs on after the download.
  const packageFile = path.join(work, "large.exe");
  const fd = openSync(packageFile, "w");
  const piece = randomBytes(1024 * 1024);
  writeSync(fd, Buffer.concat([Buffer.from("MZ"), piece.subarray(2)]));
  for (let i = 1; i < 512; i++) writeSync(fd, piece);
  closeSync(fd);
  const packages = await startServer(work, "fast", { "/package.exe": { body_file: packageFile, chunk_size: 65536 } }, { lifetime: 300 });
  const feeds = await startServer(work, "fast-feed", { [feedPath]: { body: JSON.stringify(feedFor(packages.base, other.sign(packageFile))) } }, { lifetime: 300 });
  servers.push(packages, feeds);
  const progressLog = path.join(work, "progress.jsonl");
  const run = await start(feeds, { ZORVANE_TEST_UPDATE_PROGRESS_LOG: progressLog });
  try {
    const offered = await timed(run, "check_for_update", {}, 20000);
    if (!offered.outcome.includes("0.4.3")) throw new Error(`no update offered: ${offered.outcome}`);
    // The same loop for five seconds with nothing else running, for comparison.
    const idle = await run.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       (async () => {
         let worst = 0, asked = 0;
         const end = performance.now() + 5000;
         while (performance.now() < end) {
           const at = performance.now();
           await window.__ZORVANE_SHELL__.invoke("get_settings", {});
           worst = Math.max(worst, performance.now() - at);
           asked++;
         }
         done({ worst, asked });
       })();`,
      [],
      20000,
    );
    console.log(`idle: get_settings answered ${idle.asked} times in 5 s, the slowest in ${idle.worst.toFixed(1)} ms`);
    // The page asks for the settings over and over while the download runs (at most 100,000 times).
    const result = await run.session.executeAsync(
      `const done = arguments[arguments.length - 1];
       const bridge = window.__ZORVANE_SHELL__;
       let finished = null;
       const started = performance.now();
       bridge.invoke("install_update", {}).then((v) => (finished = String(v)), (e) => (finished = String(e)));
       (async () => {
         let worst = 0, asked = 0;
         while (finished === null && asked < 100000) {
           const at = performance.now();
           await bridge.invoke("get_settings", {});
           worst = Math.max(worst, performance.now() - at);
           asked++;
         }
         while (finished === null) await new Promise((r) => setTimeout(r, 10));
         done({ worst, asked, ms: performance.now() - started, finished });
       })();`,
      [],
      240000,
    );
    const events = readFileSync(progressLog, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line));
    const downloading = events.filter((event) => event.event === "downloading");
    console.log(`fast 512 MiB download: ${(result.ms / 1000).toFixed(2)} s to the answer (${result.finished.slice(0, 60)}...)`);
    console.log(`  ${downloading.length} "downloading" events, ${(downloading.length / (result.ms / 1000)).toFixed(1)} a second; last at ${downloading.at(-1)?.downloaded} bytes`);
    console.log(`  get_settings answered ${result.asked} times meanwhile, the slowest in ${result.worst.toFixed(1)} ms`);
  } finally {
    await run.stop();
  }
}

try {
  if (which === "stalled" || which === "both") await stalled();
  if (which === "flood" || which === "both") await flood();
} finally {
  for (const server of servers) server.kill();
  await display.stop();
  rmSync(work, { recursive: true, force: true });
}
