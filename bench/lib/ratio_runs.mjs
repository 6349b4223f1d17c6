// What the bench/ratios scripts share: where the binaries are, the figure line
// they print, the peer's line protocol, a start of the program without
// automation, and the proportional set size of a process tree.

import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { endGroup, settingsFile, startGroup, waitFor } from "../../tests/e2e/harness.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");

// The build folder: the first argument, else ZORVANE_BUILD, else build/ci.
export function buildPaths() {
  const build = path.resolve(process.argv[2] ?? process.env.ZORVANE_BUILD ?? path.join(root, "build", "ci"));
  const paths = {
    build,
    zorvane: path.join(build, "src", "zorvane"),
    peer: path.join(build, "bench", "peers", "webkit", "zorvane-peer-webkit"),
    frameWatch: path.join(build, "bench", "peers", "webkit", "zorvane-frame-watch"),
    reactPeer: path.join(build, "bench", "peers", "react", "dist"),
    web: path.join(root, "web"),
  };
  for (const [name, where] of Object.entries(paths)) {
    if (!existsSync(where)) throw new Error(`${name} is missing: ${where} (build it first)`);
  }
  return paths;
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// One figure as a JSON line on stdout; the samples go to stderr. No peer
// samples: a figure of Zorvane alone.
export function figure(name, unit, zorvane, peer, limits) {
  const round = (value) => Math.round(value * 1000) / 1000;
  console.error(`${name}: zorvane ${zorvane.map((v) => v.toFixed(1)).join(" ")} | peer ${peer.map((v) => v.toFixed(1)).join(" ")}`);
  const peerFigure = peer.length > 0 ? round(median(peer)) : undefined;
  console.log(JSON.stringify({ figure: name, unit, zorvane: round(median(zorvane)), peer: peerFigure, ...limits }));
}

// The minimal WebKitGTK program (bench/peers/webkit), driven by its lines.
export function startPeer(program, display, args = [], extraEnv = {}) {
  const child = spawn(program, args, { detached: true, stdio: ["pipe", "pipe", "pipe"], env: { ...display.env, ...extraEnv } });
  const lines = [];
  let waiters = [];
  let text = "";
  child.stderr.on("data", () => {});
  const settle = () => {
    waiters = waiters.filter(({ word, resolve }) => {
      const at = lines.findIndex((line) => line.split(" ")[0] === word);
      if (at < 0) return true;
      resolve(lines.splice(at, 1)[0].split(" ").slice(1).join(" "));
      return false;
    });
  };
  child.stdout.on("data", (chunk) => {
    text += chunk;
    let end;
    while ((end = text.indexOf("\n")) >= 0) {
      lines.push(text.slice(0, end));
      text = text.slice(end + 1);
    }
    settle();
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  // Resolves with the rest of the next line that starts with `word`.
  const next = (word, timeoutMs = 20000) =>
    Promise.race([
      new Promise((resolve) => {
        waiters.push({ word, resolve });
        settle();
      }),
      new Promise((_, reject) => setTimeout(() => reject(new Error(`the peer did not answer "${word}"`)), timeoutMs).unref()),
      exited.then(() => {
        throw new Error("the peer ended");
      }),
    ]);
  const send = (line) => child.stdin.write(`${line}\n`);
  return {
    pid: child.pid,
    next,
    send,
    // Shows the window and answers the peer's own show → page answer, in ms.
    async open() {
      send("open");
      return Number(await next("ready"));
    },
    async park() {
      send("park");
      await next("parked");
    },
    async stop() {
      child.stdin.end();
      const ended = await Promise.race([exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 2000))]);
      if (!ended) await endGroup({ pid: child.pid, exitCode: null, signalCode: null, exited });
    },
  };
}

// Starts the program as a user would, without automation: its own profile and
// simulated desktop, `settings` written first. Answers the child (startGroup)
// with `env` (for simControl) and `stop`.
export function startPlain(program, display, args = [], { settings } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), "zorvane-ratio-"));
  const env = {
    ...display.env,
    HOME: profile,
    XDG_CONFIG_HOME: path.join(profile, "config"),
    XDG_DATA_HOME: path.join(profile, "data"),
    XDG_CACHE_HOME: path.join(profile, "cache"),
    XDG_RUNTIME_DIR: path.join(profile, "runtime"),
    ZORVANE_SIM_CONTROL_DIR: path.join(profile, "sim"),
    ZORVANE_TEST_UPDATE_BASE: "https://127.0.0.1:9/zorvane/",
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });
  if (settings !== undefined) {
    const file = settingsFile(env.XDG_CONFIG_HOME);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, JSON.stringify(settings, null, 2));
  }
  const app = startGroup(program, args, { env });
  return {
    app,
    env,
    async stop() {
      await endGroup(app);
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

function descendants(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; ++i) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${all[i]}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      try {
        const children = readFileSync(`/proc/${all[i]}/task/${task}/children`, "utf8").trim();
        if (children) all.push(...children.split(/\s+/).map(Number));
      } catch {
        // the thread ended
      }
    }
  }
  return all;
}

// The processor time of `pid` and of every process below it, in seconds.
export function treeCpuSeconds(pid) {
  let ticks = 0;
  for (const each of descendants(pid)) {
    try {
      // The fields after the command's name, which may hold spaces: utime and stime are 14 and 15.
      const stat = readFileSync(`/proc/${each}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // the process ended
    }
  }
  return ticks / 100;
}

// The Pss of `pid` and of every process below it (its WebKit children), in MB,
// each with its name and its anonymous part.
export function treePss(pid) {
  const processes = [];
  for (const each of descendants(pid)) {
    try {
      const rollup = readFileSync(`/proc/${each}/smaps_rollup`, "utf8");
      const kib = (field) => Number(rollup.match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);
      const name = readFileSync(`/proc/${each}/comm`, "utf8").trim();
      processes.push({ name, pss: kib("Pss") / 1024, anon: kib("Pss_Anon") / 1024 });
    } catch {
      // the process ended
    }
  }
  return processes;
}

// "name pss (anon a)" for each process of a treePss answer.
export function pssBreakdown(processes) {
  return processes.map((each) => `${each.name} ${each.pss.toFixed(1)} (anon ${each.anon.toFixed(1)})`).join(", ");
}

export { waitFor };
